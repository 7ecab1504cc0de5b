#pragma once
// A block on the track that shatters when run into, cutting the skirt once.

#include "game/DamageGameplayElement.h"

namespace Engine {
class ParticleSystem;
}

namespace Game {

class BreakCube final : public DamageGameplayElement {
public:
    Engine::Ref<Engine::ParticleSystem> system;

    void Reflect(Engine::FieldVisitor& v) override;

protected:
    void OnTrigger() override;
};

}  // namespace Game

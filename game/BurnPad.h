#pragma once
// A hot plate on the track: burns the skirt once, then its flames go out.

#include <memory>
#include <vector>

#include "game/DamageGameplayElement.h"

namespace Engine {
class Material;
class ParticleSystem;
class Renderer;
}  // namespace Engine

namespace Game {

class BurnPad final : public DamageGameplayElement {
public:
    std::vector<Engine::Ref<Engine::ParticleSystem>> allSystems;
    Engine::Ref<Engine::Renderer> rend;
    std::shared_ptr<Engine::Material> offMaterial;

    void Reflect(Engine::FieldVisitor& v) override;

protected:
    void OnTrigger() override;
    const char* HitSound() const override { return "burn_pad"; }
};

}  // namespace Game

#pragma once
// A pooled particle burst: cleared and played again each time it is taken from its pool.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/IPooledObject.h"

namespace Engine {
class ParticleSystem;
}

namespace Game {

class ResourceManagedParticleSystem final : public Engine::Behaviour, public IPooledObject {
public:
    Engine::Ref<Engine::ParticleSystem> ps;

    void OnObjectSpawn() override;
    void Awake() override;
};

}  // namespace Game

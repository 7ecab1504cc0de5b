#pragma once
// A multiplier hoop above the finish fan: passing it costs skirt size and makes it the reached
// multiplier; the last one reached is locked at the end of the finale and multiplies the
// level's coins.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Animator;
class Collider;
class ParticleSystem;
class Transform;
}  // namespace Engine

namespace Game {

class MultiplierHoopControl final : public Engine::Behaviour {
public:
    int multiplierValue = 1;
    std::vector<Engine::Ref<Engine::ParticleSystem>> allSystems;
    Engine::Ref<Engine::Collider> triggerCollider;
    Engine::Ref<Engine::Collider> collider;
    Engine::Ref<Engine::Transform> platformFill;
    Engine::Ref<Engine::Animator> anim;
    int damage = 15;

    static MultiplierHoopControl* MultiplierReached() { return reached_.Get(); }
    int MultiplierValue() const { return multiplierValue; }
    bool HasActivated() const { return hasActivated_; }
    bool Locked() const { return locked_; }

    void LockThis();

    void OnTriggerEnter(Engine::Collider* other) override;
    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<MultiplierHoopControl> reached_;
    bool hasActivated_ = false;
    bool locked_ = false;
};

}  // namespace Game

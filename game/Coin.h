#pragma once
// An on-screen coin (pool "UICoin"): flies from where money was earned to the coin counter,
// optionally after a random outward burst.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/IPooledObject.h"

namespace Game {

class Coin final : public Engine::Behaviour, public IPooledObject {
public:
    float speed = 500;
    int Value = 1;
    bool deactivateOnDestroy = true;
    Engine::Vector3 startingScale{1, 1, 1};
    Engine::Vector3 targetScale{1, 1, 1};
    bool isLaunched = false;
    Engine::Vector3 additionalMovementVector;
    bool claimed = false;

    Engine::Transform* TargetTransform() const { return target_.Get(); }
    void SetTargetTransform(Engine::Transform* t) { target_ = t; }

    void Launch();
    void OnObjectSpawn() override;

    void Start() override;
    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void Remove();
    Engine::Ref<Engine::Transform> target_;
};

}  // namespace Game

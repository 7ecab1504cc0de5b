#pragma once
// Follows another object at an offset (and, when given, at a child's position on top).

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {
class Transform;
}

namespace Game {

class TrackObject final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Transform> trackedObject;
    Engine::Vector3 offset;
    Engine::Ref<Engine::Transform> childObject;
    bool destroyWithParent = false;

    void LateUpdate() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    bool hadTarget_ = false;
};

}  // namespace Game

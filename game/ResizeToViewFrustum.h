#pragma once
// Scales a background object so that it fills the camera's view at its distance.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Camera;
}

namespace Game {

class ResizeToViewFrustum final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Camera> cam;
    Engine::Ref<Engine::GameObject> backgroundObjectScaleable;
    bool maintainAspectRatio = false;

    void LateUpdate() override;
    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game

#pragma once
// A button's press felt in its shape: the button (with its edge) squashes while held and
// springs back with a little overshoot when let go.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Selectable;
}

namespace Game {

class ButtonSquash final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Selectable> button;
    float pressedScale = 0.9f;

    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    float scale_ = 1, velocity_ = 0;
};

}  // namespace Game

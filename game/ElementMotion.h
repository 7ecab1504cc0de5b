#pragma once
// The motion of a level element that moves by itself: a fan's blades or a saw spinning, a
// pendulum swinging, a block sliding back and forth. Positions and angles follow game time,
// so a level plays the same way every time.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Game {

class ElementMotion final : public Engine::Behaviour {
public:
    enum class Mode { Spin = 0, Swing = 1, Slide = 2, Bob = 3 };
    Mode mode = Mode::Spin;
    Engine::Vector3 axis{0, 1, 0};
    float speed = 360;     // spin: degrees per second; others: cycles per second
    float amplitude = 45;  // swing: degrees; slide and bob: units
    float phase = 0;       // cycles

    // Where the motion puts its object at game time `t` (local rotation or position offset).
    float Offset(double t) const;

    void Awake() override;
    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::Vector3 basePosition_;
    Engine::Quaternion baseRotation_;
};

}  // namespace Game

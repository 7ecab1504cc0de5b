/*
 * Computes each pose afresh from game time and the pose stored in Awake, so errors don't add up
 * over frames.
 */
#include "game/ElementMotion.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Game {
using namespace Engine;

void ElementMotion::Awake() {
    basePosition_ = transform()->localPosition();
    baseRotation_ = transform()->localRotation();
}

float ElementMotion::Offset(double t) const {
    // At 360 degrees per second, 1.25 seconds give 450, wrapped to 90. Wrapping in double before
    // the cast keeps precision late in a session.
    if (mode == Mode::Spin) return float(std::fmod(t * speed + phase * 360.0, 360.0));
    return amplitude * float(std::sin((t * speed + phase) * 2.0 * Mathf::PI));
}

void ElementMotion::Update() {
    const float o = Offset(Time::time());
    switch (mode) {
        case Mode::Spin:
        case Mode::Swing:
            transform()->SetLocalRotation(baseRotation_ * Quaternion::AngleAxis(o, axis));
            break;
        case Mode::Slide:
        case Mode::Bob:
            transform()->SetLocalPosition(basePosition_ + axis * o);
            break;
    }
}

void ElementMotion::Reflect(FieldVisitor& v) {
    v.Field("mode", mode);
    v.Field("axis", axis);
    v.Field("speed", speed);
    v.Field("amplitude", amplitude);
    v.Field("phase", phase);
    // One non-finite value among these zeroes speed and amplitude together, so it doesn't reach
    // the transform.
    if (v.IsReading() && (!std::isfinite(speed) || !std::isfinite(amplitude) || !axis.IsFinite()))
        speed = amplitude = 0, axis = Vector3::Up();
}

BILLOW_COMPONENT(ElementMotion);

}  // namespace Game

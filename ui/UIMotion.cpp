/*
 * Computes easing curves over a progress clamped to 0..1, and a sine pulse around 1.
 */
#include "ui/UIMotion.h"

#include <algorithm>
#include <cmath>

namespace Game {

float UIMotion::EaseIn(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t;
}

float UIMotion::EaseOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1.0f - (1.0f - t) * (1.0f - t);
}

float UIMotion::BackOut(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float s = 1.70158f;
    const float x = t - 1.0f;
    // Ends exactly at 1 but overshoots on the way: t = 0.5 gives about 1.088, and the peak is
    // about 1.1 near t = 0.58.
    return 1.0f + (s + 1.0f) * x * x * x + s * x * x;
}

float UIMotion::Pulse(double time, float amount, float rate) {
    return 1.0f + amount * float(std::sin(time * rate));
}

}  // namespace Game

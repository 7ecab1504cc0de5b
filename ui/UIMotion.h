#pragma once
// The easing curves of the interface's motion: screens popping in with a little overshoot,
// sliding, pulsing hints. Inputs are 0 … 1 (clamped), outputs 0 … 1 except the overshoots.

namespace Game {

class UIMotion {
public:
    static float EaseIn(float t);
    static float EaseOut(float t);
    // Passes 1 by about 10 % and settles back.
    static float BackOut(float t);
    // 1 + amount × sin: a slow breathing scale for hints, `time` in seconds.
    static float Pulse(double time, float amount, float rate);
};

}  // namespace Game

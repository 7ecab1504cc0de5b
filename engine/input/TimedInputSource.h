#pragma once
// Input at given times: what a --script file and the autoplay bot play. Times are seconds of
// real (unscaled) time since the source was added, so a paused game still gets its taps.

#include <vector>

#include "engine/input/IInputSource.h"

namespace Engine {

class TimedInputSource final : public IInputSource {
public:
    void At(double seconds, InputEvent event);
    // A press and release of mouse button 0 (or a touch when `asTouch`).
    void Tap(double seconds, Vector2 position, bool asTouch = false);
    // Press at `from`, `steps` moves spread over `duration`, release at `to`.
    void Drag(double seconds, Vector2 from, Vector2 to, double duration, int steps = 10,
              bool asTouch = false);
    // Seconds are counted from the first poll.
    void Poll(std::vector<InputEvent>& out) override;
    bool finished() const { return next_ >= events_.size(); }
    size_t size() const { return events_.size(); }
    size_t played() const { return next_; }

private:
    struct Timed {
        double at;
        InputEvent event;
    };
    std::vector<Timed> events_;  // kept sorted by time, stable for equal times
    size_t next_ = 0;
    double start_ = -1.0;
};

}  // namespace Engine

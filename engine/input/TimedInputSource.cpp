/*
 * Holds events sorted by time and hands out the due ones at each Poll; Tap and Drag build their
 * sequences from calls to At. next_ divides the list: entries before it have been handed out, the
 * rest still wait.
 */
#include "engine/input/TimedInputSource.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace Engine {

void TimedInputSource::At(double seconds, InputEvent event) {
    // The search starts at next_, so an event added with a time already past goes out at the next
    // Poll. upper_bound places it after entries of equal time, which Tap relies on to keep press
    // before release.
    auto it = std::upper_bound(events_.begin() + long(next_), events_.end(), seconds,
                               [](double t, const Timed& e) { return t < e.at; });
    events_.insert(it, {seconds, std::move(event)});
}

void TimedInputSource::Tap(double seconds, Vector2 p, bool asTouch) {
    if (asTouch) {
        At(seconds, TouchEvent{0, TouchPhase::Began, p});
        At(seconds, TouchEvent{0, TouchPhase::Ended, p});
    } else {
        At(seconds, PointerMove{p});
        At(seconds, PointerDown{0, p});
        At(seconds, PointerUp{0, p});
    }
}

void TimedInputSource::Drag(double seconds, Vector2 from, Vector2 to, double duration, int steps,
                            bool asTouch) {
    steps = std::max(1, steps);
    if (asTouch)
        At(seconds, TouchEvent{0, TouchPhase::Began, from});
    else
        At(seconds, PointerDown{0, from});
    for (int i = 1; i <= steps; ++i) {
        // From x 270 to 420 in 0.6 s with 12 steps, each move adds 12.5 pixels and 0.05 s. The
        // last has t = 1, so it falls at the release time and goes out just before it.
        float t = float(i) / float(steps);
        Vector2 p = from + (to - from) * t;
        double at = seconds + duration * t;
        if (asTouch)
            At(at, TouchEvent{0, TouchPhase::Moved, p});
        else
            At(at, PointerMove{p});
    }
    if (asTouch)
        At(seconds + duration, TouchEvent{0, TouchPhase::Ended, to});
    else
        At(seconds + duration, PointerUp{0, to});
}

void TimedInputSource::Poll(std::vector<InputEvent>& out) {
    const double now = Time::unscaledTime();
    if (start_ < 0.0) start_ = now;
    const double t = now - start_;
    // The small tolerance keeps rounding in the summed frame times from delaying an event by a
    // frame.
    while (next_ < events_.size() && events_[next_].at <= t + 1e-9)
        out.push_back(events_[next_++].event);
}

}  // namespace Engine

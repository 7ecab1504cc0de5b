/*
 * Keeps one running tick total per part of the frame and the moment the current part began. Enter
 * is the only place that moves time into the totals: it books the elapsed ticks to the part it
 * leaves and starts the next. Seconds adds the stretch still running and converts ticks with a
 * rate measured since the state was created.
 */
#include "engine/core/FrameProfile.h"

#include <array>
#include <chrono>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace Engine {
namespace {
int64_t SteadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// A counter that only goes up at a constant rate; its rate is found against the steady clock.
uint64_t Ticks() {
#if defined(__x86_64__)
    return __rdtsc();
#else
    return uint64_t(SteadyNs());
#endif
}

struct ProfileState {
    // None equals Count and so has no slot here; Enter and Seconds must both keep it from being
    // used as an index.
    std::array<uint64_t, size_t(FramePart::Count)> ticks{};
    FramePart current = FramePart::None;
    uint64_t since = 0;  // when `current` began counting
    uint64_t switches = 0;
    bool enabled = true;
    // Where the rate of Ticks() is measured from.
    uint64_t originTicks = Ticks();
    int64_t originNs = SteadyNs();
};
ProfileState& P() {
    static ProfileState s;
    return s;
}

// The rate is the average since the origin: 3,000,000 ticks in 1,000,000 ns give about 0.33e-9
// seconds per tick. Before either clock has advanced, a tick counts as a nanosecond, which avoids
// a division by zero.
double SecondsPerTick() {
    const ProfileState& p = P();
    const double ticks = double(Ticks() - p.originTicks);
    const double ns = double(SteadyNs() - p.originNs);
    return ticks > 0 && ns > 0 ? ns * 1e-9 / ticks : 1e-9;
}
}  // namespace

const char* FrameProfile::Name(FramePart part) {
    switch (part) {
        case FramePart::Input:
            return "input";
        case FramePart::Game:
            return "game";
        case FramePart::Physics:
            return "physics";
        case FramePart::Animation:
            return "animation";
        case FramePart::UI:
            return "ui";
        case FramePart::Services:
            return "services";
        case FramePart::Audio:
            return "audio";
        case FramePart::Render:
            return "render";
        case FramePart::Scenes:
            return "scenes";
        case FramePart::Other:
            return "other";
        case FramePart::None:
            break;
    }
    return "none";
}

double FrameProfile::Seconds(FramePart part) {
    if (part >= FramePart::Count) return 0.0;
    const ProfileState& p = P();
    uint64_t ticks = p.ticks[size_t(part)];
    if (p.current == part) ticks += Ticks() - p.since;  // the part counting now, so far
    return double(ticks) * SecondsPerTick();
}

void FrameProfile::Reset() {
    ProfileState& p = P();
    p.ticks.fill(0);
    p.switches = 0;
    // The current part stays open and counts afresh from here.
    p.since = Ticks();
}

void FrameProfile::SetEnabled(bool enabled) {
    ProfileState& p = P();
    // Must come before the flag is cleared, because Enter ignores calls while disabled and the
    // open part's time would not be booked.
    if (p.enabled && !enabled) Enter(FramePart::None);
    p.enabled = enabled;
}
bool FrameProfile::enabled() {
    return P().enabled;
}

FramePart FrameProfile::Enter(FramePart part) {
    ProfileState& p = P();
    const FramePart was = p.current;
    if (part == was || !p.enabled) return was;
    const uint64_t now = Ticks();
    // If Game begins at tick 100, Physics at 400 and Game again at 600, Game has gained 300 and
    // Physics 200.
    if (was != FramePart::None) p.ticks[size_t(was)] += now - p.since;
    p.current = part;
    p.since = now;
    ++p.switches;
    return was;
}

uint64_t FrameProfile::Switches() {
    return P().switches;
}

}  // namespace Engine

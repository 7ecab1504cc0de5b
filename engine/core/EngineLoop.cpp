/*
 * Runs the frame: it reads the clock, derives the frame's times, then drives Lifecycle, Routines,
 * the queue, scenes and registered systems through fixed phases. All of them read the time from
 * Time, which RunFrame writes before the first phase and changes temporarily during fixed steps.
 * Pacing, the fixed-step remainder and the quit flag live in one LoopState that lasts between
 * frames.
 */
#include "engine/core/EngineLoop.h"

#include <algorithm>

#include "engine/core/FrameProfile.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
struct LoopState {
    RealClock realClock;
    IClock* clock = nullptr;
    double fixedFrameTime = 0.0;
    // Negative means no frame has been timed yet; the next RunFrame takes its baseline from the
    // clock.
    double lastNow = -1.0;
    double startNow = 0.0;
    double fixedAccumulator = 0.0;
    double nextFrameAt = 0.0;
    bool quit = false;
    std::vector<EngineSystem*> systems;
};
LoopState& L() {
    static LoopState s;
    return s;
}
IClock& ClockRef() {
    return L().clock ? *L().clock : L().realClock;
}

template <class Fn>
void ForSystems(Fn&& fn) {
    // Copy: a system may register or remove systems from inside a phase.
    auto systems = L().systems;
    // Because the list is a copy, a system removed during this pass is still called in it and must
    // stay alive until the pass ends.
    for (EngineSystem* s : systems) {
        FrameProfile::Scope scope(s->framePart());
        fn(s);
    }
}
}  // namespace

void EngineLoop::SetClock(IClock* clock) {
    L().clock = clock;
    // Readings of two clocks are not comparable, so the next frame starts from a new baseline.
    L().lastNow = -1.0;
}
IClock* EngineLoop::clock() {
    return &ClockRef();
}
void EngineLoop::SetFixedFrameTime(double seconds) {
    L().fixedFrameTime = seconds;
}

void EngineLoop::AddSystem(EngineSystem* system) {
    auto& v = L().systems;
    if (std::find(v.begin(), v.end(), system) != v.end()) return;
    v.push_back(system);
    // Stable, so systems with equal order() run in the order they were added.
    std::stable_sort(v.begin(), v.end(),
                     [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}

void EngineLoop::RemoveSystem(EngineSystem* system) {
    auto& v = L().systems;
    v.erase(std::remove(v.begin(), v.end(), system), v.end());
}

void EngineLoop::RunFrame() {
    FrameProfile::Scope frameScope(FramePart::Other);
    LoopState& s = L();
    IClock& clock = ClockRef();
    const bool paced = clock.MovesByItself();

    // The baseline is read before the clock is advanced, so on a stepped clock even the first
    // frame gets a full step, while on a real clock its delta is close to zero.
    if (s.lastNow < 0.0) {
        s.lastNow = clock.Now();
        s.startNow = s.lastNow;
    }
    // Hold the target frame rate on a real clock; a manual clock moves by a fixed step.
    if (!paced && s.fixedFrameTime > 0.0) {
        clock.Advance(s.fixedFrameTime);
    } else if (paced && Time::targetFrameRate() > 0 && s.nextFrameAt > 0.0) {
        clock.SleepUntil(s.nextFrameAt);
    }
    double now = clock.Now();
    // Caps the delta after a stall: with a maximum of 0.1, a 2 s gap counts as 0.1. The rest is
    // dropped, since lastNow moves to now, though realtime_ still includes it.
    double unscaled = std::min<double>(now - s.lastNow, Time::maximumDeltaTime());
    s.lastNow = now;
    if (Time::targetFrameRate() > 0)
        s.nextFrameAt = std::max(now, s.nextFrameAt) + 1.0 / Time::targetFrameRate();

    ++Time::frameCount_;
    Time::unscaledDeltaTime_ = float(unscaled);
    Time::deltaTime_ = float(unscaled * Time::timeScale_);
    Time::unscaledTime_ += unscaled;
    Time::realtime_ = now - s.startNow;

    // 1. input
    ForSystems([](EngineSystem* sys) { sys->OnInput(); });

    // 2. fixed steps, in scaled time
    s.fixedAccumulator += Time::deltaTime_;
    const double step = Time::fixedDeltaTime_;
    // Taken before the loop, which overwrites time_ with the fixed time.
    const double frameEndTime = Time::time_ + Time::deltaTime_;
    // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the next
    // frame. A step of zero or less would never drain the accumulator, hence the first test.
    while (step > 0.0 && s.fixedAccumulator >= step) {
        s.fixedAccumulator -= step;
        Time::fixedTime_ += step;
        Time::time_ = Time::fixedTime_;
        Time::inFixedStep_ = true;
        // Fixed-step code reading deltaTime_ gets the step length; the frame's own delta is put
        // back before Update.
        float saved = Time::deltaTime_;
        Time::deltaTime_ = float(step);
        {
            FrameProfile::Scope scope(FramePart::Game);
            Lifecycle::RunFixedUpdates();
        }
        ForSystems([](EngineSystem* sys) { sys->OnFixedStep(); });
        Time::deltaTime_ = saved;
        Time::inFixedStep_ = false;
    }
    // Moves time_ from the last fixed step to the end of the frame, also when no step ran.
    Time::time_ = frameEndTime;

    // 3. start and update
    {
        FrameProfile::Scope scope(FramePart::Game);
        Lifecycle::RunStarts();
        Lifecycle::RunUpdates();
        // 4. routines, then per-frame systems
        Routines::RunFramePhase();
    }
    ForSystems([](EngineSystem* sys) { sys->OnUpdate(); });

    // 5. work from other threads and messages to named objects
    {
        FrameProfile::Scope scope(FramePart::Services);
        MainThreadQueue::Drain();
    }

    // 6. scene operations
    {
        FrameProfile::Scope scope(FramePart::Scenes);
        SceneManager::ProcessOperations();
    }

    // 7. late update
    {
        FrameProfile::Scope scope(FramePart::Game);
        Lifecycle::RunLateUpdates();
    }

    // 8. render
    ForSystems([](EngineSystem* sys) { sys->OnRender(); });

    // 9. end of frame; 10. destruction
    {
        FrameProfile::Scope scope(FramePart::Game);
        Routines::RunEndOfFramePhase();
        // Comes after the end-of-frame routines, so these run before the objects destroyed this
        // frame go away.
        Lifecycle::ProcessDestroyQueue();
    }
    ForSystems([](EngineSystem* sys) { sys->OnEndFrame(); });
}

bool EngineLoop::quitRequested() {
    return L().quit;
}
void EngineLoop::RequestQuit() {
    // Only raises a flag, so the current frame still runs through its remaining phases.
    L().quit = true;
}

void EngineLoop::SendApplicationPause(bool paused) {
    Lifecycle::ForEachActiveBehaviour([paused](Behaviour* b) { b->OnApplicationPause(paused); });
}
void EngineLoop::SendApplicationFocus(bool focused) {
    Lifecycle::ForEachActiveBehaviour([focused](Behaviour* b) { b->OnApplicationFocus(focused); });
    ForSystems([focused](EngineSystem* sys) { sys->OnApplicationFocus(focused); });
}
void EngineLoop::SendApplicationQuit() {
    Lifecycle::ForEachActiveBehaviour([](Behaviour* b) { b->OnApplicationQuit(); });
}

void EngineLoop::Reset() {
    Routines::Reset();
    SceneManager::Reset();
    Lifecycle::Reset();
    // Dropped work may post more (a dropped task routine faults its task, and the awaiters'
    // resumptions are posted): drop until nothing is left.
    do MainThreadQueue::Reset();
    while (MainThreadQueue::Pending() > 0);
    // Runs once scenes, objects and queued work are gone, but before Time is reset.
    ForSystems([](EngineSystem* sys) { sys->OnReset(); });
    Time::Reset();
    LoopState& s = L();
    // The chosen clock and the fixed frame time are kept; only the timing progress and the quit
    // flag start over.
    s.lastNow = -1.0;
    s.fixedAccumulator = 0.0;
    s.nextFrameAt = 0.0;
    s.quit = false;
}

}  // namespace Engine

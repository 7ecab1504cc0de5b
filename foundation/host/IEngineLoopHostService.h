#pragma once
// The framework's hold on the engine loop: per-frame, late-update, pause, focus, quit and
// disable events, and routines and timed calls for framework code that has no object of its
// own. Its update event is raised before the main-thread callbacks of ThreadUtility run.

#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Talvane {

class IEngineLoopHostService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.IEngineLoopHostService";
    virtual Engine::Event<>& Updated() = 0;
    virtual Engine::Event<>& LateUpdated() = 0;
    virtual Engine::Event<bool>& ApplicationPaused() = 0;
    virtual Engine::Event<bool>& ApplicationFocused() = 0;
    virtual Engine::Event<>& ApplicationQuitting() = 0;
    virtual Engine::Event<>& Disabled() = 0;

    // Runs `routine` on the host; `completion` is called when it finishes normally.
    virtual Engine::RoutineHandle StartRoutine(Engine::Routine routine,
                                               std::function<void()> completion = {}) = 0;
    virtual void StopRoutine(const Engine::RoutineHandle& handle) = 0;
    // Calls `callback` after `seconds` of game time, or of real time when `realtime`.
    virtual Engine::RoutineHandle CallAfter(float seconds, std::function<void()> callback,
                                            bool realtime = false) = 0;
    virtual void CancelCall(const Engine::RoutineHandle& handle) = 0;
};

}  // namespace Talvane

#pragma once
// A task that completes after some seconds, counted by the engine's frames: game time (held
// while the time scale is 0) or real time. It completes in the routine phase of the first frame
// at or after the moment; without frames it never completes. Should the engine drop its
// routines first (a reset), the task is faulted with AbandonedTaskException.
//
//     co_await Delay(0.5f);                         // half a second of real time
//     co_await Delay(2.0f, TimeBase::GameTime);

#include "foundation/tasks/Task.h"

namespace Talvane::Tasks {

enum class TimeBase { Realtime, GameTime };

Task<void> Delay(float seconds, TimeBase base = TimeBase::Realtime);

}  // namespace Talvane::Tasks

#include "foundation/tasks/Delay.h"

#include "engine/core/Routine.h"
#include "foundation/tasks/TaskCompletionSource.h"

namespace Talvane::Tasks {
namespace {
// The source lives in the routine's frame: aborting the routine abandons the task.
Engine::Routine Wait(float seconds, TimeBase base, TaskCompletionSource<> source) {
    if (base == TimeBase::Realtime) {
        co_await Engine::Wait::SecondsRealtime(seconds);
    } else {
        co_await Engine::Wait::Seconds(seconds);
    }
    source.TrySetResult();
}
}  // namespace

Task<void> Delay(float seconds, TimeBase base) {
    TaskCompletionSource<> source;
    Task<void> task = source.GetTask();
    Engine::Routines::Start(Wait(seconds, base, std::move(source)));
    return task;
}

}  // namespace Talvane::Tasks

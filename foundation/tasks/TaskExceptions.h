#pragma once
// The errors the task facility itself raises. A task cancelled on purpose carries
// Talvane::Utility::TaskCanceledException (the same one RunMethodInThreadAsync knows).

#include <stdexcept>

#include "foundation/utility/ThreadUtility.h"

namespace Talvane::Tasks {

using TaskCanceledException = Utility::TaskCanceledException;

// The last completion source of a task went away without completing it: whoever waits on the
// task hears this instead of waiting for ever.
class AbandonedTaskException : public std::runtime_error {
public:
    AbandonedTaskException()
        : std::runtime_error(
              "The task was abandoned: its completion source was dropped before "
              "it completed the task.") {}
};

// A result was asked of a task that has not completed. Nothing waits for a task by blocking:
// await it (co_await, ContinueWith) instead.
class TaskNotCompletedException : public std::logic_error {
public:
    TaskNotCompletedException()
        : std::logic_error(
              "The task has not completed yet; await it instead of reading its "
              "result.") {}
};

// Awaiting or reading a Task that was default-constructed (it belongs to no operation).
class EmptyTaskException : public std::logic_error {
public:
    EmptyTaskException() : std::logic_error("The task is empty: it belongs to no operation.") {}
};

}  // namespace Talvane::Tasks

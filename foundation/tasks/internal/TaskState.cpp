/*
 * Holds the part of a task's state that does not depend on the result type: the status, the error
 * and the waiting continuations. Both failure calls here go through TryComplete, which records the
 * outcome and takes the list under the mutex, then lets Dispatch post it once the lock is
 * released. AddContinuation tests the status under that same mutex, so a continuation lands either
 * in the list that will be taken or straight in the main thread's queue, and cannot slip between
 * the two.
 */
#include "foundation/tasks/internal/TaskState.h"

#include "engine/core/MainThreadQueue.h"

namespace Talvane::Tasks {

const char* ToString(TaskStatus status) {
    switch (status) {
        case TaskStatus::Running:
            return "Running";
        case TaskStatus::RanToCompletion:
            return "RanToCompletion";
        case TaskStatus::Faulted:
            return "Faulted";
        case TaskStatus::Canceled:
            return "Canceled";
    }
    return "Running";
}

namespace internal {

std::exception_ptr TaskStateBase::Error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void TaskStateBase::AddContinuation(std::function<void()> continuation) {
    if (!continuation) return;
    {
        std::lock_guard lock(mutex_);
        if (Status() == TaskStatus::Running) {
            continuations_.push_back(std::move(continuation));
            return;
        }
    }
    // Completed already: still never inline, so a caller sees the same order either way.
    Engine::MainThreadQueue::Post(std::move(continuation));
}

bool TaskStateBase::TrySetException(std::exception_ptr error) {
    // A null error is replaced because ThrowIfNotSucceeded hands the stored one to
    // std::rethrow_exception, which requires a non-null pointer.
    if (!error) error = std::make_exception_ptr(std::runtime_error("unknown error"));
    return TryComplete(TaskStatus::Faulted, std::move(error), [] {});
}

bool TaskStateBase::TrySetCanceled() {
    return TryComplete(TaskStatus::Canceled, std::make_exception_ptr(TaskCanceledException()),
                       [] {});
}

void TaskStateBase::ThrowIfNotSucceeded() const {
    switch (Status()) {
        case TaskStatus::RanToCompletion:
            return;
        case TaskStatus::Running:
            throw TaskNotCompletedException();
        case TaskStatus::Faulted:
        case TaskStatus::Canceled:
            std::rethrow_exception(Error());
    }
}

std::string TaskStateBase::Describe(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Posts in order of registration.
void TaskStateBase::Dispatch(std::vector<std::function<void()>> waiting) {
    for (auto& continuation : waiting) Engine::MainThreadQueue::Post(std::move(continuation));
}

}  // namespace internal
}  // namespace Talvane::Tasks

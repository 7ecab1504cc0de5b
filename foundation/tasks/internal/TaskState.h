#pragma once
// The shared state behind a Task and its completion source. Completed once, from any thread;
// the continuations waiting on it are handed to the main thread's queue at that moment and never
// run inside the call that completed it.

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tasks/TaskExceptions.h"

namespace Talvane::Tasks {

enum class TaskStatus { Running, RanToCompletion, Faulted, Canceled };

const char* ToString(TaskStatus status);

namespace internal {

class TaskStateBase {
public:
    TaskStateBase() = default;
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    TaskStatus Status() const { return status_.load(std::memory_order_acquire); }
    bool IsCompleted() const { return Status() != TaskStatus::Running; }
    // Null unless faulted or cancelled.
    std::exception_ptr Error() const;

    // Queues `continuation` for the main thread when the state completes, or at once when it
    // has completed already.
    void AddContinuation(std::function<void()> continuation);

    bool TrySetException(std::exception_ptr error);
    bool TrySetCanceled();

    // Throws the fault of a faulted or cancelled state, TaskNotCompletedException while running.
    void ThrowIfNotSucceeded() const;

    // The text of an error ("" for none).
    static std::string Describe(const std::exception_ptr& error);

protected:
    // Runs `store` (which writes the value) and completes, unless completed already.
    template <class F>
    bool TryComplete(TaskStatus status, std::exception_ptr error, F&& store) {
        std::vector<std::function<void()>> waiting;
        {
            std::lock_guard lock(mutex_);
            if (Status() != TaskStatus::Running) return false;
            store();
            error_ = std::move(error);
            waiting.swap(continuations_);
            status_.store(status, std::memory_order_release);
        }
        Dispatch(std::move(waiting));
        return true;
    }

private:
    static void Dispatch(std::vector<std::function<void()>> waiting);

    mutable std::mutex mutex_;
    std::atomic<TaskStatus> status_{TaskStatus::Running};
    std::exception_ptr error_;
    std::vector<std::function<void()>> continuations_;
};

template <class T>
class TaskState final : public TaskStateBase {
public:
    template <class U>
    bool TrySetResult(U&& value) {
        return TryComplete(TaskStatus::RanToCompletion, nullptr,
                           [&] { value_.emplace(std::forward<U>(value)); });
    }
    // Valid only once the state ran to completion (the value is written before the status).
    const T& Value() const {
        ThrowIfNotSucceeded();
        return *value_;
    }

private:
    std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
public:
    bool TrySetResult() {
        return TryComplete(TaskStatus::RanToCompletion, nullptr, [] {});
    }
    void Value() const { ThrowIfNotSucceeded(); }
};

}  // namespace internal
}  // namespace Talvane::Tasks

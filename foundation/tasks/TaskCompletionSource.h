#pragma once
// Completes a Task by hand: the producer's side of an operation that reports later (a native
// callback, a popup being closed, a platform query). Copies share one producer; any thread may
// complete it, and only the first completion counts.
//
//     TaskCompletionSource<bool> source;
//     popup->Closed.Add([source] { source.TrySetResult(true); });
//     co_return co_await source.GetTask();
//
// When the last copy goes away with the task still running, the task is faulted with
// AbandonedTaskException: an operation that is given up never leaves its awaiters waiting.

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "foundation/tasks/Task.h"

namespace Talvane::Tasks {

template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : producer_(std::make_shared<Producer>()) {}

    Task<T> GetTask() const { return Task<T>(producer_->state); }
    bool IsCompleted() const { return producer_->state->IsCompleted(); }

    // False when the task had completed already (the earlier outcome stays).
    template <class U = T>
    requires(!std::is_void_v<U>) bool TrySetResult(U&& value) const {
        return producer_->state->TrySetResult(std::forward<U>(value));
    }
    bool TrySetResult() const requires std::is_void_v<T> {
        return producer_->state->TrySetResult();
    }
    bool TrySetException(std::exception_ptr error) const {
        return producer_->state->TrySetException(std::move(error));
    }
    template <class E>
    requires std::is_base_of_v<std::exception, E>
    bool TrySetException(E error) const {
        return TrySetException(std::make_exception_ptr(std::move(error)));
    }
    bool TrySetCanceled() const { return producer_->state->TrySetCanceled(); }

private:
    struct Producer {
        std::shared_ptr<internal::TaskState<T>> state = std::make_shared<internal::TaskState<T>>();
        Producer() = default;
        Producer(const Producer&) = delete;
        Producer& operator=(const Producer&) = delete;
        ~Producer() {
            if (!state->IsCompleted())
                state->TrySetException(std::make_exception_ptr(AbandonedTaskException()));
        }
    };
    std::shared_ptr<Producer> producer_;
};

}  // namespace Talvane::Tasks

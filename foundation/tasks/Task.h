#pragma once
// Awaitable tasks: the result of an operation that finishes later, or the error it failed with.
//
//     Task<int> CountAsync() {                         // a task routine: starts at once,
//         int n = co_await OtherAsync();               // runs to its first unfinished await
//         if (n < 0) throw std::runtime_error("bad");  // an escaping error faults the task
//         co_return n + 1;
//     }
//
//     TaskCompletionSource<bool> source;               // completes a task by hand (any thread)
//     Task<bool> task = source.GetTask();
//     source.TrySetResult(true);
//
//     Engine::Routine Wait(Task<bool> task) {          // an engine routine can await one too:
//         bool ok = co_await task;                     // it resumes in the frame's routine phase
//     }
//
//     task.ContinueWith([](const Task<bool>& t) { if (t.IsFaulted()) … });
//
// Rules every user relies on:
// - Continuations (a resumed task routine, a ContinueWith callback) run on the main thread, at
//   the next drain of Engine::MainThreadQueue, never inside the call that completed the task.
//   That holds also when the task completes on another thread, and when it had completed
//   before the continuation was added. A task routine awaiting a task that has completed
//   already goes on at once.
// - Nothing blocks on a task: Result() of an unfinished task throws TaskNotCompletedException.
// - A fault carries the error: awaiting a faulted task (or reading its result) throws that
//   error again; a cancelled one throws TaskCanceledException. Exception() and ErrorMessage()
//   read it without throwing.
// - A Task is a cheap shared handle: copies see the same operation, any number may await it.
// - A task's completion source that goes away without completing it faults it with
//   AbandonedTaskException, so no awaiter waits for ever. A task routine suspended on a task
//   that never completes stays suspended (its frame is kept), as its awaiters do.
// - A task routine's resumption that is dropped unrun (the engine resetting its queue) takes
//   the routine's frame with it: its locals are destroyed and its own task is faulted with
//   AbandonedTaskException, whose awaiters are resumed or dropped in their turn.
// - A faulted task nobody awaits stays silent: whoever starts one without awaiting it
//   (fire and forget) looks at its outcome in a ContinueWith.

#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Routine.h"
#include "foundation/tasks/internal/TaskState.h"

namespace Talvane::Tasks {

template <class T = void>
class Task;

namespace internal {

template <class T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    TaskPromiseBase() = default;
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;
    // A frame ends before its routine did only when its resumption was dropped: nothing will
    // finish the task now.
    ~TaskPromiseBase() {
        if (!state->IsCompleted())
            state->TrySetException(std::make_exception_ptr(AbandonedTaskException()));
    }

    std::suspend_never initial_suspend() noexcept { return {}; }
    // The frame goes away as soon as the routine is over; the state outlives it.
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        std::exception_ptr error = std::current_exception();
        try {
            std::rethrow_exception(error);
        } catch (const TaskCanceledException&) {
            state->TrySetCanceled();
        } catch (...) {
            state->TrySetException(error);
        }
    }
};

template <class T>
struct TaskPromise : TaskPromiseBase<T> {
    Task<T> get_return_object();
    template <class U = T>
    void return_value(U&& value) {
        this->state->TrySetResult(std::forward<U>(value));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    Task<void> get_return_object();
    void return_void() { state->TrySetResult(); }
};

// Owns a suspended task routine's frame until the frame is resumed; destroyed before that, it
// destroys the frame, which nothing could resume any more.
class SuspendedFrame {
public:
    explicit SuspendedFrame(std::coroutine_handle<> frame) : frame_(frame) {}
    SuspendedFrame(const SuspendedFrame&) = delete;
    SuspendedFrame& operator=(const SuspendedFrame&) = delete;
    ~SuspendedFrame() {
        if (frame_) frame_.destroy();
    }
    void Resume() {
        if (auto frame = std::exchange(frame_, nullptr)) frame.resume();
    }

private:
    std::coroutine_handle<> frame_;
};

template <class T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;

    bool await_ready() const noexcept { return state->IsCompleted(); }
    // From an engine routine: the scheduler resumes it once the task has completed.
    void await_suspend(Engine::Routine::Handle routine) const {
        Engine::Wait::Until([s = state] { return s->IsCompleted(); }).await_suspend(routine);
    }
    // From a task routine: resumed from the main thread's queue, which holds its frame till then.
    template <class U>
    void await_suspend(std::coroutine_handle<TaskPromise<U>> waiting) const {
        state->AddContinuation(
            [frame = std::make_shared<SuspendedFrame>(waiting)] { frame->Resume(); });
    }
    // From any other coroutine, whose frame its own type owns: resumed from the same queue.
    void await_suspend(std::coroutine_handle<> waiting) const {
        state->AddContinuation([waiting] { waiting.resume(); });
    }
    T await_resume() const {
        if constexpr (std::is_void_v<T>) {
            state->Value();
        } else {
            return state->Value();
        }
    }
};

}  // namespace internal

template <class T>
class [[nodiscard]] Task {
public:
    using promise_type = internal::TaskPromise<T>;
    using ResultType = T;

    // An empty task, belonging to no operation (awaiting it throws EmptyTaskException).
    Task() = default;
    explicit Task(std::shared_ptr<internal::TaskState<T>> state) : state_(std::move(state)) {}

    bool IsValid() const { return state_ != nullptr; }
    TaskStatus Status() const { return State().Status(); }
    bool IsCompleted() const { return State().IsCompleted(); }
    bool IsCompletedSuccessfully() const { return Status() == TaskStatus::RanToCompletion; }
    bool IsFaulted() const { return Status() == TaskStatus::Faulted; }
    bool IsCanceled() const { return Status() == TaskStatus::Canceled; }
    // The error of a faulted or cancelled task; null otherwise.
    std::exception_ptr Exception() const { return State().Error(); }
    std::string ErrorMessage() const { return internal::TaskStateBase::Describe(Exception()); }

    // The value of a task that ran to completion; throws its error when it failed, and
    // TaskNotCompletedException while it runs (never waits).
    decltype(auto) Result() const { return State().Value(); }

    // Calls `callback(task)` on the main thread once the task has completed, however it ended.
    template <class F>
    void ContinueWith(F callback) const {
        State().AddContinuation(
            [callback = std::move(callback), self = *this]() mutable { callback(self); });
    }

    internal::TaskAwaiter<T> operator co_await() const { return {Shared()}; }

    template <class U = T>
    requires(!std::is_void_v<U>) static Task FromResult(U&& value) {
        auto state = std::make_shared<internal::TaskState<T>>();
        state->TrySetResult(std::forward<U>(value));
        return Task(std::move(state));
    }
    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<internal::TaskState<T>>();
        state->TrySetException(std::move(error));
        return Task(std::move(state));
    }
    template <class E>
    requires std::is_base_of_v<std::exception, E>
    static Task FromException(E error) {
        return FromException(std::make_exception_ptr(std::move(error)));
    }
    static Task FromCanceled() {
        auto state = std::make_shared<internal::TaskState<T>>();
        state->TrySetCanceled();
        return Task(std::move(state));
    }

    bool operator==(const Task& other) const { return state_ == other.state_; }

private:
    internal::TaskState<T>& State() const {
        if (!state_) throw EmptyTaskException();
        return *state_;
    }
    const std::shared_ptr<internal::TaskState<T>>& Shared() const {
        if (!state_) throw EmptyTaskException();
        return state_;
    }
    std::shared_ptr<internal::TaskState<T>> state_;
};

// A task that has completed without a value.
inline Task<void> CompletedTask() {
    auto state = std::make_shared<internal::TaskState<void>>();
    state->TrySetResult();
    return Task<void>(std::move(state));
}

namespace internal {
template <class T>
Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(this->state);
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(state);
}
}  // namespace internal

}  // namespace Talvane::Tasks

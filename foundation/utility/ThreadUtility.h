#pragma once
// Hands work from any thread to the main thread, and runs methods on named worker threads with
// uniform logging of how they ended.
//
// Handed-over callbacks wait in the engine's main-thread queue, the one queue of the process,
// in the order they were added. The engine-loop host drains it once per frame, after its update
// event, and the engine loop drains it again in its own phase; whichever comes first runs them.
// "The main thread" is the engine's: SetMainThreadId and MainThreadQueue::BindMainThread mark
// the same thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "foundation/logger/SourceLocation.h"

namespace Talvane::Utility {

// Thrown by a task given to RunMethodInThreadAsync to say it was cancelled.
class TaskCanceledException : public std::runtime_error {
public:
    TaskCanceledException() : std::runtime_error("A task was canceled.") {}
};

class ThreadUtility {
public:
    using Callback = std::function<void()>;

    // Removes a callback that has not run yet; removing one that ran does nothing.
    class CallbackHandle {
    public:
        CallbackHandle() = default;
        void Remove() {
            if (cancelled_) cancelled_->store(true, std::memory_order_release);
        }

    private:
        friend class ThreadUtility;
        std::shared_ptr<std::atomic<bool>> cancelled_;
    };

    // Records the calling thread as the main thread. Core::Bootstrap calls it at start-up,
    // before any other thread can hand work over.
    static void SetMainThreadId();
    static bool IsMainThread();
    // Now when called on the main thread, else at the next drain.
    static void ExecuteOnMainThread(
        Callback callback, Talvane::SourceLocation site = Talvane::SourceLocation::current());
    // Main thread: runs everything handed over before this call, in the order it was added. A
    // callback that throws ends the drain and the exception propagates; the callbacks after it
    // are not lost but run at the next drain.
    static void InvokeAwaitingCallbacks();
    static CallbackHandle AddAwaitingCallback(Callback callback);
    // Whether the main-thread queue has been drained since start (or since ResetForTesting).
    static bool WasDispatched();

    // Runs `targetMethod` on a new thread named `methodName`; `callback` runs on that thread
    // when the method has ended, however it ended. The handle joins the thread when it is let
    // go, so a caller that keeps it neither ends the process nor leaves the thread running
    // past it; call detach() on it for a thread that should outlive the handle.
    [[nodiscard]] static std::jthread RunMethodInThread(std::string methodName,
                                                        std::function<void()> targetMethod,
                                                        Callback callback = {});
    // The same for a method that returns a task; the thread waits for it.
    [[nodiscard]] static std::jthread RunMethodInThreadAsync(
        std::string methodName, std::function<std::future<void>()> targetMethod,
        Callback callback = {});

    // Tests: drops waiting callbacks and forgets that a drain ran.
    static void ResetForTesting();

private:
    static inline std::atomic<uint64_t> drainsAtReset_{0};
};

}  // namespace Talvane::Utility

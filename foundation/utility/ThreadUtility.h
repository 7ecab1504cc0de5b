#pragma once
// Hands work from any thread to the main thread, and runs methods on named worker threads with
// uniform logging of how they ended.
//
// Handed-over callbacks wait in a lock-free list (push by compare-and-swap, drain by one atomic
// exchange) until the engine-loop host drains them once per frame, after its update event.

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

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
    static void ExecuteOnMainThread(Callback callback,
                                    std::source_location site = std::source_location::current());
    // Main thread: runs everything handed over before this call, in the order it was added. A
    // callback that throws ends the drain (the rest are dropped) and the exception propagates.
    static void InvokeAwaitingCallbacks();
    static CallbackHandle AddAwaitingCallback(Callback callback);
    static bool WasDispatched() { return wasDispatched_.load(std::memory_order_acquire); }

    // Runs `targetMethod` on a new thread named `methodName`; `callback` runs on that thread
    // when the method has ended, however it ended. The caller joins or detaches the thread.
    [[nodiscard]] static std::thread RunMethodInThread(std::string methodName,
                                                       std::function<void()> targetMethod,
                                                       Callback callback = {});
    // The same for a method that returns a task; the thread waits for it.
    [[nodiscard]] static std::thread RunMethodInThreadAsync(
        std::string methodName, std::function<std::future<void>()> targetMethod,
        Callback callback = {});

    // Tests: drops waiting callbacks and forgets that a drain ran.
    static void ResetForTesting();

private:
    struct Node {
        Callback callback;
        std::shared_ptr<std::atomic<bool>> cancelled;
        Node* next = nullptr;
    };
    static void Push(Node* node);
    static Node* TakeAll();

    static inline std::atomic<Node*> awaitingCallbacks_{nullptr};
    static inline std::atomic<bool> wasDispatched_{false};
    static inline std::atomic<std::thread::id> mainThreadId_{};
};

}  // namespace Talvane::Utility

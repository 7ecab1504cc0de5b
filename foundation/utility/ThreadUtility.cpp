/*
 * Passes callbacks to the main thread through the engine's queue and runs named worker threads
 * whose outcome is logged. Work for the main thread runs at once if the caller is already there;
 * otherwise it is posted with a shared cancel flag and waits for a drain. Both thread starters
 * wrap their target as a function returning a result text and give it to one runner, which logs
 * that text and then calls the callback on the worker. A callback that needs the main thread must
 * therefore hand itself over.
 */
#include "foundation/utility/ThreadUtility.h"

#include <pthread.h>

#include "engine/core/MainThreadQueue.h"
#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::Utility {
namespace {
void NameThisThread(const std::string& name) {
    // The kernel keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// Through the reference, typeid gives the type actually thrown, so a std::runtime_error is named
// as such and not as std::exception.
std::string Describe(const std::exception& e) {
    return Reflection::FullName(typeid(e)) + ": " + e.what();
}
}  // namespace

void ThreadUtility::SetMainThreadId() {
    Engine::MainThreadQueue::BindMainThread();
}

bool ThreadUtility::IsMainThread() {
    return Engine::MainThreadQueue::IsMainThread();
}

bool ThreadUtility::WasDispatched() {
    // With 5 drains counted at the last reset, a count of 5 gives false and 6 gives true.
    return Engine::MainThreadQueue::DrainCount() > drainsAtReset_.load(std::memory_order_relaxed);
}

void ThreadUtility::ExecuteOnMainThread(Callback callback, Talvane::SourceLocation site) {
    if (!callback) return;
    if (IsMainThread()) {
        // The warning does not hold the callback back: it runs either way.
        if (!WasDispatched())
            Log::Warning(
                "Main thread dispatcher was never called. Invoke "
                "ThreadUtility.InvokeAwaitingCallbacks once per frame, or install the framework's "
                "engine loop host service.",
                site);
        callback();
        return;
    }
    AddAwaitingCallback(std::move(callback));
}

ThreadUtility::CallbackHandle ThreadUtility::AddAwaitingCallback(Callback callback) {
    CallbackHandle handle;
    if (!callback) return handle;
    // Handle and queued entry share this flag, so either may outlive the other. Dropping the
    // handle cancels nothing.
    handle.cancelled_ = std::make_shared<std::atomic<bool>>(false);
    Engine::MainThreadQueue::Post([cancelled = handle.cancelled_, callback = std::move(callback)] {
        // A removed callback keeps its place in the queue and is skipped when its turn comes; one
        // already past this check runs to its end.
        if (!cancelled->load(std::memory_order_acquire)) callback();
    });
    return handle;
}

void ThreadUtility::InvokeAwaitingCallbacks() {
    Engine::MainThreadQueue::DrainOrThrow();
}

void ThreadUtility::ResetForTesting() {
    Engine::MainThreadQueue::Reset();
    // Read after the queue's reset, so the baseline is the count that reset leaves.
    drainsAtReset_.store(Engine::MainThreadQueue::DrainCount(), std::memory_order_relaxed);
}

namespace {
// A worker thread named `name` running `body`, with the lines every worker writes: its start,
// any error that escapes, and its result (what `body` returns when it ends normally). The
// callback runs on that thread once the body has ended, however it ended.
std::jthread RunLogged(std::string name, std::function<std::string()> body,
                       ThreadUtility::Callback callback) {
    return std::jthread(
        [name = std::move(name), body = std::move(body), callback = std::move(callback)] {
            NameThisThread(name);
            // Without a body the thread ends here, and the callback is not run.
            if (!body) {
                Log::Error("Target method passed to the thread is null");
                return;
            }
            Log::InfoFormat("[Thread / {0}] Started", name);
            std::string result;
            try {
                result = body();
            } catch (const std::exception& e) {
                Log::ErrorFormat("Exception while executing thread:\n{0}", Describe(e));
                result = "Unexpected error";
            } catch (...) {
                Log::Error("Exception while executing thread:\nunknown exception");
                result = "Unexpected error";
            }
            Log::InfoFormat("[Thread / {0}] Result: {1}", name, result);
            // Outside the try: an exception thrown by the callback would leave the thread function
            // and terminate the process.
            if (callback) callback();
        });
}
}  // namespace

std::jthread ThreadUtility::RunMethodInThread(std::string methodName,
                                              std::function<void()> targetMethod,
                                              Callback callback) {
    std::function<std::string()> body;
    // An empty target leaves the body empty, which the runner reports as null; wrapped, it would
    // throw std::bad_function_call instead.
    if (targetMethod)
        body = [target = std::move(targetMethod)] {
            target();
            return std::string("Success");
        };
    return RunLogged(std::move(methodName), std::move(body), std::move(callback));
}

std::jthread ThreadUtility::RunMethodInThreadAsync(std::string methodName,
                                                   std::function<std::future<void>()> targetMethod,
                                                   Callback callback) {
    std::function<std::string()> body;
    if (targetMethod)
        body = [target = std::move(targetMethod)] {
            try {
                std::future<void> task = target();
                // get() waits and rethrows what the task threw. A future without state has nothing
                // to wait for and counts as success.
                if (task.valid()) task.get();
            } catch (const TaskCanceledException&) {
                return std::string("Async task cancelled.");
            }
            return std::string("Success");
        };
    return RunLogged(std::move(methodName), std::move(body), std::move(callback));
}

}  // namespace Talvane::Utility

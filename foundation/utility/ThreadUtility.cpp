#include "foundation/utility/ThreadUtility.h"

#include <pthread.h>

#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::Utility {
namespace {
void FreeChain(auto* node) {
    while (node) {
        auto* next = node->next;
        delete node;
        node = next;
    }
}

void NameThisThread(const std::string& name) {
    // The kernel keeps 15 characters of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string Describe(const std::exception& e) {
    return Reflection::FullName(typeid(e)) + ": " + e.what();
}
}  // namespace

void ThreadUtility::SetMainThreadId() {
    mainThreadId_.store(std::this_thread::get_id());
}

bool ThreadUtility::IsMainThread() {
    return mainThreadId_.load() == std::this_thread::get_id();
}

void ThreadUtility::ExecuteOnMainThread(Callback callback, std::source_location site) {
    if (!callback) return;
    if (IsMainThread()) {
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
    handle.cancelled_ = std::make_shared<std::atomic<bool>>(false);
    Push(new Node{std::move(callback), handle.cancelled_, nullptr});
    return handle;
}

void ThreadUtility::Push(Node* node) {
    Node* head = awaitingCallbacks_.load(std::memory_order_relaxed);
    do {
        node->next = head;
    } while (!awaitingCallbacks_.compare_exchange_weak(head, node, std::memory_order_release,
                                                       std::memory_order_relaxed));
}

ThreadUtility::Node* ThreadUtility::TakeAll() {
    Node* taken = awaitingCallbacks_.exchange(nullptr, std::memory_order_acq_rel);
    // The list holds the newest first; turn it round to run in the order added.
    Node* ordered = nullptr;
    while (taken) {
        Node* next = taken->next;
        taken->next = ordered;
        ordered = taken;
        taken = next;
    }
    return ordered;
}

void ThreadUtility::InvokeAwaitingCallbacks() {
    wasDispatched_.store(true, std::memory_order_release);
    Node* node = TakeAll();
    struct Guard {
        Node*& node;
        ~Guard() { FreeChain(node); }  // what a throwing callback left behind is dropped
    } guard{node};
    while (node) {
        Node* current = node;
        node = node->next;
        std::unique_ptr<Node> owned(current);
        if (!owned->cancelled->load(std::memory_order_acquire)) owned->callback();
    }
}

void ThreadUtility::ResetForTesting() {
    FreeChain(awaitingCallbacks_.exchange(nullptr));
    wasDispatched_.store(false);
}

std::thread ThreadUtility::RunMethodInThread(std::string methodName,
                                             std::function<void()> targetMethod,
                                             Callback callback) {
    return std::thread([name = std::move(methodName), target = std::move(targetMethod),
                        callback = std::move(callback)] {
        NameThisThread(name);
        if (!target) {
            Log::Error("Target method passed to the thread is null");
            return;
        }
        Log::InfoFormat("[Thread / {0}] Started", name);
        std::string result = "Success";
        try {
            target();
        } catch (const std::exception& e) {
            Log::ErrorFormat("Exception while executing thread:\n{0}", Describe(e));
            result = "Unexpected error";
        } catch (...) {
            Log::Error("Exception while executing thread:\nunknown exception");
            result = "Unexpected error";
        }
        Log::InfoFormat("[Thread / {0}] Result: {1}", name, result);
        if (callback) callback();
    });
}

std::thread ThreadUtility::RunMethodInThreadAsync(std::string methodName,
                                                  std::function<std::future<void>()> targetMethod,
                                                  Callback callback) {
    return std::thread([name = std::move(methodName), target = std::move(targetMethod),
                        callback = std::move(callback)] {
        NameThisThread(name);
        if (!target) {
            Log::Error("Target method passed to the thread is null");
            return;
        }
        Log::InfoFormat("[Thread / {0}] Started", name);
        std::string result = "Success";
        try {
            std::future<void> task = target();
            if (task.valid()) task.get();
        } catch (const TaskCanceledException&) {
            result = "Async task cancelled.";
        } catch (const std::exception& e) {
            Log::ErrorFormat("Exception while executing thread:\n{0}", Describe(e));
            result = "Unexpected error";
        } catch (...) {
            Log::Error("Exception while executing thread:\nunknown exception");
            result = "Unexpected error";
        }
        Log::InfoFormat("[Thread / {0}] Result: {1}", name, result);
        if (callback) callback();
    });
}

}  // namespace Talvane::Utility

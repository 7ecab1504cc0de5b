#pragma once
// Work any thread can hand to the main thread; drained once per frame in posting order.

#include <functional>
#include <string>
#include <string_view>

namespace Engine {

class MainThreadQueue {
public:
    // Thread-safe.
    static void Post(std::function<void()> work);
    // Main thread: runs what was posted before this call; work posted while draining waits
    // for the next drain. Returns how many items ran.
    static size_t Drain();
    static size_t Pending();
    static bool IsMainThread();
    // Marks the calling thread as the main thread (the loop does this at start).
    static void BindMainThread();
    static void Reset();
};

// Messages to objects by name, as native callbacks deliver them: (object, method, text).
class Messages {
public:
    // Thread-safe: queued to the main thread and delivered in the next drain.
    static void Send(std::string_view objectName, std::string_view method, std::string argument);
    // Main thread: delivers at once to the first active object of that name whose behaviours
    // registered `method`. False (with a logged warning) when nobody takes it.
    static bool Deliver(std::string_view objectName, std::string_view method,
                        const std::string& argument);
};

}  // namespace Engine

#pragma once
// Work any thread can hand to the main thread; drained once per frame in posting order. This
// is the one queue of the process: the framework's main-thread dispatch posts here too.

#include <cstdint>
#include <functional>

namespace Engine {

class MainThreadQueue {
public:
    // Thread-safe.
    static void Post(std::function<void()> work);
    // Main thread: runs what was posted before this call, in posting order; work posted while
    // draining waits for the next drain. Work that throws is logged and the drain goes on.
    // Returns how many items ran.
    static size_t Drain();
    // The same, except that work that throws ends the drain: the exception reaches the caller,
    // and the work after it is kept, ahead of anything posted since, for the next drain.
    static size_t DrainOrThrow();
    static size_t Pending();
    // How many drains have run in this process (also those that found nothing to do).
    static uint64_t DrainCount();

    // The main thread: the one the loop runs on. Any thread may ask.
    static bool IsMainThread();
    // Marks the calling thread as the main thread (the loop's owner does this at start).
    static void BindMainThread();

    // Drops the waiting work. The dropped closures are destroyed outside the queue's lock, so
    // one whose destructor posts does not deadlock (what it posts waits for the next drain).
    static void Reset();
};

}  // namespace Engine

// Kept for code that reaches Messages through this header.
#include "engine/core/Messages.h"

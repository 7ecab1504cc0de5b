/*
 * Keeps one process-wide deque of closures that any thread may append to and that a drain empties
 * in one exchange. A drain counts itself, lets Lockstep::Settle post the reports it held back,
 * then takes the whole batch and runs it without holding the lock. Drain and DrainOrThrow share
 * Run and differ only in what a throwing item does.
 */
#include "engine/core/MainThreadQueue.h"

#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/Lockstep.h"

namespace Engine {
namespace {
using Work = std::function<void()>;

std::mutex gMutex;
std::deque<Work> gPending;
std::atomic<uint64_t> gDrains{0};
// Starts as the thread that initialises this global; BindMainThread replaces it.
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};

std::deque<Work> TakePending() {
    std::lock_guard lock(gMutex);
    return std::exchange(gPending, {});
}

void LogFailure(const char* what) {
    Console::LogError(std::string("Main-thread work failed: ") + what);
}

// Runs `batch` in order. With `rethrow`, the first failure ends the run: what is left of the
// batch goes back to the front of the queue and the exception is passed on.
size_t Run(std::deque<Work>& batch, bool rethrow) {
    size_t ran = 0;
    while (!batch.empty()) {
        // Moved out and popped before the call, so an item that throws is not among those returned
        // to the queue.
        Work work = std::move(batch.front());
        batch.pop_front();
        ++ran;
        try {
            work();
        } catch (...) {
            if (rethrow) {
                {
                    std::lock_guard lock(gMutex);
                    // Walks backwards because push_front reverses order: with B and C left, C goes
                    // in first and B lands ahead of it, both before newer work.
                    for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                        gPending.push_front(std::move(*it));
                }
                batch.clear();
                throw;
            }
            try {
                // Rethrown only to sort the exception by type, since what() exists just on
                // standard ones.
                throw;
            } catch (const std::exception& e) {
                LogFailure(e.what());
            } catch (...) {
                LogFailure("an exception that is not a standard one");
            }
        }
    }
    return ran;
}
}  // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    // Calling an empty std::function would throw in the drain, so it is not queued.
    if (!work) return;
    std::lock_guard lock(gMutex);
    gPending.push_back(std::move(work));
}

size_t MainThreadQueue::Drain() {
    gDrains.fetch_add(1, std::memory_order_relaxed);
    // Has to precede TakePending, or the reports it posts would miss this batch and wait for the
    // next drain.
    Lockstep::Settle();
    std::deque<Work> batch = TakePending();
    return Run(batch, false);
}

size_t MainThreadQueue::DrainOrThrow() {
    gDrains.fetch_add(1, std::memory_order_relaxed);
    Lockstep::Settle();
    std::deque<Work> batch = TakePending();
    return Run(batch, true);
}

size_t MainThreadQueue::Pending() {
    std::lock_guard lock(gMutex);
    return gPending.size();
}

uint64_t MainThreadQueue::DrainCount() {
    return gDrains.load(std::memory_order_relaxed);
}

bool MainThreadQueue::IsMainThread() {
    return std::this_thread::get_id() == gMainThread.load(std::memory_order_relaxed);
}

void MainThreadQueue::BindMainThread() {
    gMainThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void MainThreadQueue::Reset() {
    std::deque<Work> dropped = TakePending();
    dropped.clear();  // outside the lock: a closure's destructor may post
}

}  // namespace Engine

/*
 * Hands out increasing tickets for work begun on the main thread and holds each finished report
 * until a drain calls Settle. A ticket sits in `open` from Begin until Finish moves it to
 * `finished` or Drop removes it; Settle then passes reports to MainThreadQueue in ticket order.
 * One mutex guards the counter and both containers, while the on/off flag is atomic so it can be
 * read without the lock. While lockstep is off, Begin returns 0 and such work is posted directly.
 */
#include "engine/core/Lockstep.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/MainThreadQueue.h"

namespace Engine {
namespace {
struct State {
    std::atomic<bool> on{false};
    std::mutex mutex;
    std::condition_variable reported;
    // Starts at 1 because ticket 0 stands for work begun while lockstep was off.
    uint64_t next = 1;
    std::set<uint64_t> open;                             // begun, no report yet
    std::map<uint64_t, std::function<void()>> finished;  // reports waiting for the drain
};

State& S() {
    static State s;
    return s;
}
}  // namespace

void Lockstep::SetEnabled(bool on) {
    S().on.store(on, std::memory_order_release);
}

bool Lockstep::enabled() {
    return S().on.load(std::memory_order_acquire);
}

uint64_t Lockstep::Begin() {
    if (!enabled()) return 0;
    State& s = S();
    std::lock_guard lock(s.mutex);
    const uint64_t ticket = s.next++;
    s.open.insert(ticket);
    return ticket;
}

void Lockstep::Finish(uint64_t ticket, std::function<void()> report) {
    if (ticket != 0) {
        State& s = S();
        std::lock_guard lock(s.mutex);
        // The erase finds nothing for a dropped or already finished ticket; control then leaves
        // the locked block and posts the report directly.
        if (s.open.erase(ticket)) {
            s.finished.emplace(ticket, std::move(report));
            s.reported.notify_all();
            return;
        }
    }
    MainThreadQueue::Post(std::move(report));
}

void Lockstep::Drop(uint64_t ticket) {
    if (ticket == 0) return;
    State& s = S();
    std::function<void()> dropped;  // destroyed outside the lock
    {
        std::lock_guard lock(s.mutex);
        s.open.erase(ticket);
        if (auto it = s.finished.find(ticket); it != s.finished.end()) {
            dropped = std::move(it->second);
            s.finished.erase(it);
        }
        s.reported.notify_all();
    }
}

void Lockstep::Settle(double limitSeconds) {
    if (!enabled()) return;
    State& s = S();
    std::map<uint64_t, std::function<void()>> ready;
    {
        std::unique_lock lock(s.mutex);
        if (s.open.empty() && s.finished.empty()) return;
        const bool all = s.reported.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                                             [&s] { return s.open.empty(); });
        if (!all)
            Console::LogWarning("Lockstep: " + std::to_string(s.open.size()) +
                                " piece(s) of work did not report in time; the run will not "
                                "repeat exactly");
        // Only the reports that come before every piece still open keep their order.
        const uint64_t firstOpen = s.open.empty() ? UINT64_MAX : *s.open.begin();
        // With 1, 2 and 4 finished and 3 open, 1 and 2 go out while 4 stays until 3 is settled.
        // The it++ steps past the node before extract unlinks it.
        for (auto it = s.finished.begin(); it != s.finished.end() && it->first < firstOpen;)
            ready.insert(s.finished.extract(it++));
    }
    // Posted after the mutex is released, so the queue's lock is not taken inside this one.
    for (auto& [ticket, report] : ready) MainThreadQueue::Post(std::move(report));
}

size_t Lockstep::Open() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.open.size() + s.finished.size();
}

}  // namespace Engine

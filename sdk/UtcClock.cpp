/*
 * Reads the system clock unless a test has fixed the time, which both functions then follow.
 */
#include "sdk/UtcClock.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace Tessaro::HyperCasual {
namespace {
// The lowest value means "not fixed", so 0 and negative seconds remain usable test times.
constexpr int64_t kUnset = std::numeric_limits<int64_t>::min();
std::atomic<int64_t> gFixed{kUnset};
}  // namespace

int64_t UtcClock::NowSeconds() {
    int64_t fixed = gFixed.load(std::memory_order_relaxed);
    if (fixed != kUnset) return fixed;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

int64_t UtcClock::NowTicks() {
    int64_t fixed = gFixed.load(std::memory_order_relaxed);
    // A fixed time of 2 gives kUnixEpochTicks + 20000000.
    if (fixed != kUnset) return kUnixEpochTicks + fixed * kTicksPerSecond;
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // One tick is 100 ns, so 250 ns count as 2 ticks.
    return kUnixEpochTicks + ns / 100;
}

void UtcClock::SetForTesting(std::optional<int64_t> secondsSince1970) {
    gFixed.store(secondsSince1970 ? *secondsSince1970 : kUnset, std::memory_order_relaxed);
}

}  // namespace Tessaro::HyperCasual

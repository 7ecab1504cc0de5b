#pragma once
// The date and time of day in universal time, for what the service layer stamps on records
// and stores (impression timestamps, the first-start date). Tests set it; any thread.

#include <cstdint>
#include <optional>

namespace Tessaro::HyperCasual {

class UtcClock {
public:
    // Whole seconds since 1970-01-01 00:00:00 UTC.
    static int64_t NowSeconds();
    // The same in 100-nanosecond ticks since 0001-01-01 00:00:00 UTC.
    static int64_t NowTicks();
    // Seconds since 1970 from now on (until reset with nullopt).
    static void SetForTesting(std::optional<int64_t> secondsSince1970);

    // Ticks of 0001-01-01 to 1970-01-01.
    static constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
    static constexpr int64_t kTicksPerSecond = 10000000LL;
};

}  // namespace Tessaro::HyperCasual

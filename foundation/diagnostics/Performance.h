#pragma once
// A named stopwatch for rough timings in the log. Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Talvane::Diagnostics {

class Performance {
public:
    // Start times in ticks (100 ns) of a monotonic clock, by key.
    static std::map<std::string, int64_t, std::less<>>& RegisteredExecutions();
    static void StartExecution(std::string_view key);
    static void EndExecution(std::string_view key);
};

}  // namespace Talvane::Diagnostics

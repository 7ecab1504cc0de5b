/*
 * Times named sections by storing a start tick per key and logging the elapsed time when the
 * section ends. StartExecution must come first for a key, and a mismatched call only logs a line.
 */
#include "foundation/diagnostics/Performance.h"

#include <chrono>

#include "foundation/logger/Log.h"

namespace Talvane::Diagnostics {
namespace {
int64_t NowTicks() {
    // Elapsed time, so a clock that never jumps: a wall-clock change must not skew a timing.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}
}  // namespace

std::map<std::string, int64_t, std::less<>>& Performance::RegisteredExecutions() {
    static std::map<std::string, int64_t, std::less<>> executions;
    return executions;
}

void Performance::StartExecution(std::string_view key) {
    auto& executions = RegisteredExecutions();
    // A second start does not restart the timing; the first start time stands.
    if (executions.contains(key)) {
        Log::InfoFormat("The key {0} already is measured. ignoring", key);
        return;
    }
    executions.emplace(std::string(key), NowTicks());
}

void Performance::EndExecution(std::string_view key) {
    auto& executions = RegisteredExecutions();
    auto it = executions.find(key);
    if (it == executions.end()) {
        Log::InfoFormat("The key {0} already not being currently measured. ignoring", key);
        return;
    }
    double seconds = static_cast<double>(NowTicks() - it->second) / 1e7;
    // Dropping the key lets the same name be measured again.
    executions.erase(it);
    // For example, 5,000,000 ticks of 100 ns divided by 1e7 give 0.5 seconds, which is about 30
    // frames.
    Log::InfoFormat("Execution of {0} ended. Measured time: {1}. Approx: {2} 60FPS frames", key,
                    seconds, seconds / static_cast<double>(1.0f / 60.0f));
}

}  // namespace Talvane::Diagnostics

#pragma once
// The fault rules in force, one per route (plus "*" for routes without one), and the choice of
// which requests they hit. The n-th request a rule sees is hit or spared by its seed and n
// alone, so the same seed gives the same faults in every run. Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tools/backend/FaultRule.h"

namespace Backend {

class FaultPlan {
public:
    // What to do to one request; all zero when it is spared.
    struct Decision {
        int64_t latencyMs = 0;
        int status = 0;
        int64_t dropAfterBytes = -1;
        int64_t trickleBytesPerSecond = 0;
        int64_t contentLengthDelta = 0;
        bool altersTransfer() const {
            return dropAfterBytes >= 0 || trickleBytesPerSecond > 0 || contentLengthDelta != 0;
        }
    };

    // Replaces the route's rule (and restarts its request count).
    void Set(const FaultRule& rule);
    // Removes the rule of one route, or every rule when `route` is empty.
    void Clear(std::string_view route = {});
    std::vector<FaultRule> Rules() const;
    // Counts the request against the route's rule (or "*") and says what it gets.
    Decision Decide(std::string_view route);

    // Whether the n-th request of a rule with this rate and seed is hit.
    static bool Hits(double rate, uint64_t seed, uint64_t n);

private:
    struct Entry {
        FaultRule rule;
        uint64_t seen = 0;
        int64_t applied = 0;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> rules_;
};

}  // namespace Backend

/*
 * Picks the fault for each request from a mutex-guarded map of rules and counters. Decide takes a
 * request's position from its entry's counter and passes it to Hits, which keeps no state. Set
 * installs an entry with fresh counters, so the sequence starts over at position 0.
 */
#include "tools/backend/FaultPlan.h"

namespace Backend {

namespace {
uint64_t SplitMix64(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}
}  // namespace

bool FaultPlan::Hits(double rate, uint64_t seed, uint64_t n) {
    if (rate >= 1.0) return true;
    if (rate <= 0.0) return false;
    uint64_t bits = SplitMix64(SplitMix64(seed) ^ n);
    // The top 53 bits fit a double exactly, so unit lies in [0, 1) and a rate of 0.25 hits about
    // one request in four.
    double unit = static_cast<double>(bits >> 11) * 0x1.0p-53;
    return unit < rate;
}

void FaultPlan::Set(const FaultRule& rule) {
    std::lock_guard lock(mutex_);
    rules_[rule.route] = Entry{rule};
}

void FaultPlan::Clear(std::string_view route) {
    std::lock_guard lock(mutex_);
    if (route.empty()) {
        rules_.clear();
        return;
    }
    if (auto it = rules_.find(route); it != rules_.end()) rules_.erase(it);
}

std::vector<FaultRule> FaultPlan::Rules() const {
    std::lock_guard lock(mutex_);
    std::vector<FaultRule> out;
    for (auto& [route, entry] : rules_) out.push_back(entry.rule);
    return out;
}

FaultPlan::Decision FaultPlan::Decide(std::string_view route) {
    std::lock_guard lock(mutex_);
    auto it = rules_.find(route);
    // Routes falling back to "*" share one entry, hence one request sequence and one `times`
    // budget.
    if (it == rules_.end()) it = rules_.find(std::string_view("*"));
    if (it == rules_.end()) return {};
    Entry& e = it->second;
    uint64_t n = e.seen++;
    if (!e.rule.AltersReply()) return {};
    Decision spared;
    spared.latencyMs = e.rule.baseLatencyMs;
    // A negative `times` means no limit; with 2, requests after the second hit get only the base
    // latency.
    if (e.rule.times >= 0 && e.applied >= e.rule.times) return spared;
    if (!Hits(e.rule.rate, e.rule.seed, n)) return spared;
    ++e.applied;
    Decision d;
    d.latencyMs = e.rule.baseLatencyMs + e.rule.latencyMs;
    d.status = e.rule.status;
    d.dropAfterBytes = e.rule.dropAfterBytes;
    d.trickleBytesPerSecond = e.rule.trickleBytesPerSecond;
    d.contentLengthDelta = e.rule.contentLengthDelta;
    return d;
}

}  // namespace Backend

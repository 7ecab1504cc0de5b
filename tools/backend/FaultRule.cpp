/*
 * Carries a fault rule between command-line text, JSON and the FaultRule struct. Parse and
 * FromJson split their input into keys and numbers; each pair goes through Apply, which holds the
 * range of every key, and the filled rule through Finish, for checks that need more than one
 * field. ParseList puts a depth limit and then FromJson behind a whole request body. The first
 * refusal ends the work with its reason in `error`, and no half-filled rule is returned.
 */
#include "tools/backend/FaultRule.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace Backend {
using nlohmann::json;

namespace {
constexpr int64_t kMaxLatencyMs = 10 * 60 * 1000;
constexpr double kMaxOfflineSeconds = 24 * 3600.0;

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

std::nullopt_t Refuse(std::string* error, std::string message) {
    Fail(error, std::move(message));
    return std::nullopt;
}

bool IsRouteName(std::string_view s) {
    if (s == "*") return true;
    if (s.empty() || s.size() > 64) return false;
    for (unsigned char ch : s)
        if (!(std::islower(ch) || std::isdigit(ch) || ch == '-')) return false;
    return true;
}

// Applies one key to the rule; the value is already a number of the right kind.
bool Apply(FaultRule& r, std::string_view key, double value, std::string* error) {
    // The range is tested while the value is still a double, because casting one that does not fit
    // an int64_t is undefined. 2.5 fails the floor test; infinity passes it but fails the range.
    auto integral = [&](int64_t lo, int64_t hi, int64_t& out) {
        if (std::floor(value) != value || value < static_cast<double>(lo) ||
            value > static_cast<double>(hi))
            return Fail(error, std::string(key) + " must be a whole number from " +
                                   std::to_string(lo) + " to " + std::to_string(hi));
        out = static_cast<int64_t>(value);
        return true;
    };
    int64_t n = 0;
    if (key == "latency_ms") return integral(0, kMaxLatencyMs, r.latencyMs);
    if (key == "base_latency_ms") return integral(0, kMaxLatencyMs, r.baseLatencyMs);
    if (key == "status") {
        if (!integral(100, 599, n)) return false;
        r.status = static_cast<int>(n);
        return true;
    }
    if (key == "rate") {
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(value >= 0.0 && value <= 1.0)) return Fail(error, "rate must be from 0 to 1");
        r.rate = value;
        return true;
    }
    if (key == "seed") {
        // Seeds travel as JSON numbers, exact up to 2^53.
        if (!integral(0, int64_t{1} << 53, n)) return false;
        r.seed = static_cast<uint64_t>(n);
        return true;
    }
    // 0 is a real setting here (close right after the headers), so "never" is the default -1,
    // which cannot be written as a value.
    if (key == "drop_after_bytes")
        return integral(0, std::numeric_limits<int32_t>::max(), r.dropAfterBytes);
    if (key == "trickle_bytes_per_second")
        return integral(1, std::numeric_limits<int32_t>::max(), r.trickleBytesPerSecond);
    if (key == "content_length_delta")
        return integral(-(int64_t{1} << 40), int64_t{1} << 40, r.contentLengthDelta);
    if (key == "times") return integral(0, std::numeric_limits<int32_t>::max(), r.times);
    if (key == "offline_seconds") {
        if (!(value > 0.0 && value <= kMaxOfflineSeconds))
            return Fail(error, "offline_seconds must be more than 0 and at most a day");
        r.offlineSeconds = value;
        return true;
    }
    return Fail(error, "unknown fault key '" + std::string(key) + "'");
}

// Runs once all keys are in: offline_seconds=30 is in range by itself and is wrong only beside a
// route other than "*".
bool Finish(const FaultRule& r, std::string* error) {
    if (!IsRouteName(r.route)) return Fail(error, "bad route name '" + r.route + "'");
    if (r.offlineSeconds > 0.0 && r.route != "*")
        return Fail(error, "offline_seconds applies to route '*' only");
    return true;
}
}  // namespace

// Leaves out fields still at their default, which FromJson gets back from the struct, so the
// output reads as the same rule. A new field needs a line here and one in Apply, under the same
// key.
json FaultRule::ToJson() const {
    json j = {{"route", route}};
    if (latencyMs) j["latency_ms"] = latencyMs;
    if (baseLatencyMs) j["base_latency_ms"] = baseLatencyMs;
    if (status) j["status"] = status;
    if (rate != 1.0) j["rate"] = rate;
    if (seed) j["seed"] = seed;
    // Compared with 0, not tested for truth: 0 must be written, and the default -1 must not, as
    // Apply would refuse it.
    if (dropAfterBytes >= 0) j["drop_after_bytes"] = dropAfterBytes;
    if (trickleBytesPerSecond) j["trickle_bytes_per_second"] = trickleBytesPerSecond;
    if (contentLengthDelta) j["content_length_delta"] = contentLengthDelta;
    if (times >= 0) j["times"] = times;
    if (offlineSeconds > 0.0) j["offline_seconds"] = offlineSeconds;
    return j;
}

std::optional<FaultRule> FaultRule::FromJson(const json& j, std::string* error) {
    if (!j.is_object()) return Refuse(error, "a fault is a JSON object");
    FaultRule r;
    auto route = j.find("route");
    if (route == j.end() || !route->is_string())
        return Refuse(error, "a fault needs a \"route\" text");
    r.route = route->get<std::string>();
    for (auto& [key, value] : j.items()) {
        if (key == "route") continue;
        if (!value.is_number()) return Refuse(error, "fault key '" + key + "' needs a number");
        if (!Apply(r, key, value.get<double>(), error)) return std::nullopt;
    }
    if (!Finish(r, error)) return std::nullopt;
    return r;
}

std::optional<FaultRule> FaultRule::Parse(std::string_view ruleText, std::string* error) {
    size_t colon = ruleText.find(':');
    if (colon == std::string_view::npos)
        return Refuse(error, "a fault is written ROUTE:key=value[,key=value...]");
    FaultRule r;
    r.route = std::string(ruleText.substr(0, colon));
    std::string_view rest = ruleText.substr(colon + 1);
    if (rest.empty()) return Refuse(error, "a fault needs at least one key=value");
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        // For "latency_ms=200,rate=0.5" the first pass takes "latency_ms=200" and leaves
        // "rate=0.5"; the second finds no comma, takes what is left and empties `rest`, which ends
        // the loop.
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        size_t eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == item.size())
            return Refuse(error, "'" + std::string(item) + "' is not key=value");
        std::string_view key = item.substr(0, eq);
        std::string_view text = item.substr(eq + 1);
        double value = 0.0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // from_chars stops at the first character it cannot use, so "5x" is caught by `end`; it
        // also reads "inf" and "nan", which isfinite turns away.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return Refuse(error, "'" + std::string(text) + "' is not a number");
        if (!Apply(r, key, value, error)) return std::nullopt;
        // An empty rest would end the loop quietly, so a trailing comma has to be caught here.
        if (comma != std::string_view::npos && rest.empty())
            return Refuse(error, "a fault ends with a comma");
    }
    if (!Finish(r, error)) return std::nullopt;
    return r;
}

std::optional<std::vector<FaultRule>> FaultRule::ParseList(std::string_view body,
                                                           std::string* error) {
    // A list of rules nests two levels; deeper documents are refused while they are read,
    // because copying one recurses once per level.
    constexpr int kMaxDepth = 8;
    bool tooDeep = false;
    json::parser_callback_t depthGuard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    json doc = json::parse(body.begin(), body.end(), depthGuard, false);
    // Goes before the other tests: returning false from the callback drops values without a syntax
    // error, so the flag is what tells a cut document from a whole one.
    if (tooDeep) return Refuse(error, "faults nest deeper than " + std::to_string(kMaxDepth));
    if (doc.is_discarded()) return Refuse(error, "malformed JSON");
    // One rule becomes a list of one, so the loop serves both forms. A bare number is wrapped too,
    // then refused by FromJson; an empty array gives an empty list, not a refusal.
    if (!doc.is_array()) doc = json::array({std::move(doc)});
    std::vector<FaultRule> rules;
    for (const auto& item : doc) {
        auto rule = FromJson(item, error);
        if (!rule) return std::nullopt;
        rules.push_back(std::move(*rule));
    }
    return rules;
}

}  // namespace Backend

#pragma once
// One fault to inject on a route: what goes wrong and how often. Written on the command line
// as "ROUTE:key=value,key=value" and at run time as a JSON object with the same keys:
//
//   latency_ms=N              wait N ms before answering
//   base_latency_ms=N         wait N ms before every answer of the route, whether rate and
//                             times pick the request or spare it (a slow server that also
//                             fails now and then)
//   status=N                  answer N (404, 500, 503, 402...) with an error body; nothing is
//                             stored
//   drop_after_bytes=N        send the headers and N bytes of the body, then close
//   trickle_bytes_per_second=N  send the body slowly
//   content_length_delta=N    announce a Content-Length N bytes off the real one (negative:
//                             the body is cut; positive: the connection closes early)
//   rate=R                    apply to a fraction R (0..1) of the route's requests, chosen by
//   seed=N                    a generator seeded with N: the same seed picks the same requests
//   times=N                   apply to N requests only, then stop
//   offline_seconds=S         route "*" only: refuse connections for S seconds
//
// ROUTE is one of the server's route names or "*" for every route without a rule of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Backend {

struct FaultRule {
    std::string route;
    int64_t latencyMs = 0;
    int64_t baseLatencyMs = 0;
    int status = 0;  // 0: answer normally
    double rate = 1.0;
    uint64_t seed = 0;
    int64_t dropAfterBytes = -1;  // -1: never
    int64_t trickleBytesPerSecond = 0;
    int64_t contentLengthDelta = 0;
    int64_t times = -1;  // -1: every matching request
    double offlineSeconds = 0.0;

    // Whether the rule changes what a request gets (offline is the server's business).
    bool AltersReply() const {
        return latencyMs > 0 || baseLatencyMs > 0 || status != 0 || dropAfterBytes >= 0 ||
               trickleBytesPerSecond > 0 || contentLengthDelta != 0;
    }
    // Whether the rule changes how the body travels, rather than what it is.
    bool AltersTransfer() const {
        return dropAfterBytes >= 0 || trickleBytesPerSecond > 0 || contentLengthDelta != 0;
    }

    nlohmann::json ToJson() const;
    // Both refuse unknown keys and values out of range, with a message in `error`.
    static std::optional<FaultRule> FromJson(const nlohmann::json& j, std::string* error);
    static std::optional<FaultRule> Parse(std::string_view ruleText, std::string* error);
    // A request body: one rule's JSON object or an array of them, all taken or none.
    static std::optional<std::vector<FaultRule>> ParseList(std::string_view body,
                                                           std::string* error);
};

}  // namespace Backend

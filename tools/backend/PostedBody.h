#pragma once
// Reads what clients post: impression records, analytics batches, crash reports. Everything
// is checked before anything is stored, so a body is taken whole or refused whole.
//
// Analytics batch:  {"events": [{"name": "...", "id": "...", ...}, ...]}
//   every event is an object with a non-empty text "name"; "id", when present, is a
//   non-empty text that makes a repeat of the event recognisable (it is stored once).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Backend {

class PostedBody {
public:
    // Deeper nesting is refused: nothing the clients send needs it, and it keeps every later
    // walk over the document shallow.
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxEventsPerBatch = 1000;

    struct Impression {
        std::string stored;  // the record as received (compact JSON)
        // The record without "request_timestamp": equal for a re-sent record, which is the
        // same record with a later send time.
        std::string identity;
    };
    struct Event {
        std::string stored;
        std::string id;  // empty when the event has none
    };

    // A JSON object, or nullopt with the reason in `error`.
    static std::optional<nlohmann::json> ParseObject(std::string_view body, std::string* error);
    static std::optional<Impression> ParseImpression(std::string_view body, std::string* error);
    static std::optional<std::vector<Event>> ParseAnalyticsBatch(std::string_view body,
                                                                 std::string* error);
};

}  // namespace Backend

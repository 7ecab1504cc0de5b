/*
 * Checks posted JSON and cuts it into the texts to be stored. ParseObject is the common first
 * step, refusing malformed, too deeply nested and non-object bodies; ParseImpression and
 * ParseAnalyticsBatch build on its document and pass its refusal on unchanged. The first problem
 * found ends the call with nullopt, so a caller gets a full result or none.
 */
#include "tools/backend/PostedBody.h"

namespace Backend {
using nlohmann::json;

std::optional<json> PostedBody::ParseObject(std::string_view body, std::string* error) {
    auto fail = [error](std::string message) -> std::optional<json> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    bool tooDeep = false;
    json::parser_callback_t depthGuard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    json doc;
    try {
        doc = json::parse(body.begin(), body.end(), depthGuard);
    } catch (const json::exception& e) {
        return fail(std::string("malformed JSON: ") + e.what());
    }
    // The callback drops deep values without stopping the parse, so this flag must be read before
    // the document is used. A body both too deep and malformed has already left through the catch.
    if (tooDeep) return fail("JSON nested deeper than " + std::to_string(kMaxDepth) + " levels");
    if (!doc.is_object()) return fail("the body must be a JSON object");
    return doc;
}

std::optional<PostedBody::Impression> PostedBody::ParseImpression(std::string_view body,
                                                                  std::string* error) {
    auto doc = ParseObject(body, error);
    if (!doc) return std::nullopt;
    Impression out;
    // Taken before the erase, which changes the same document. {"b":1,"request_timestamp":5} is
    // stored as it is and has the identity {"b":1}; without that key both texts are equal.
    out.stored = doc->dump();
    doc->erase("request_timestamp");
    // Objects keep their members sorted, so equal records give equal texts.
    out.identity = doc->dump();
    return out;
}

std::optional<std::vector<PostedBody::Event>> PostedBody::ParseAnalyticsBatch(std::string_view body,
                                                                              std::string* error) {
    auto fail = [error](std::string message) -> std::optional<std::vector<Event>> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    auto doc = ParseObject(body, error);
    if (!doc) return std::nullopt;
    auto events = doc->find("events");
    if (events == doc->end() || !events->is_array())
        return fail("the batch needs an \"events\" array");
    // 1000 events pass and 1001 do not; an empty array passes and gives an empty list.
    if (events->size() > kMaxEventsPerBatch)
        return fail("more than " + std::to_string(kMaxEventsPerBatch) + " events in one batch");
    std::vector<Event> out;
    out.reserve(events->size());
    for (size_t i = 0; i < events->size(); ++i) {
        const json& e = (*events)[i];
        std::string where = "event " + std::to_string(i);
        if (!e.is_object()) return fail(where + " is not an object");
        auto name = e.find("name");
        if (name == e.end() || !name->is_string() || name->get_ref<const std::string&>().empty())
            return fail(where + " needs a non-empty \"name\" text");
        Event ev;
        if (auto id = e.find("id"); id != e.end()) {
            if (!id->is_string() || id->get_ref<const std::string&>().empty())
                return fail(where + ": \"id\" must be a non-empty text");
            ev.id = id->get<std::string>();
        }
        // The whole event is kept, including members that are not checked here.
        ev.stored = e.dump();
        out.push_back(std::move(ev));
    }
    return out;
}

}  // namespace Backend

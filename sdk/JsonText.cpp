/*
 * Turns text into a JSON object, or into nothing if it is malformed, nested too deeply or another
 * kind of value, and turns values back into text.
 */
#include "sdk/JsonText.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;

std::optional<json> JsonText::Object(std::string_view text) {
    bool tooDeep = false;
    // Returning false merely discards values, so tooDeep remembers the breach for the final check.
    json::parser_callback_t guard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    json doc = json::parse(text.begin(), text.end(), guard, false);
    if (tooDeep || doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

std::string JsonText::TextOf(const json& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace Tessaro::HyperCasual

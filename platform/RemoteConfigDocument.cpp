#include "platform/RemoteConfigDocument.h"

#include <nlohmann/json.hpp>

#include "engine/data/JsonNesting.h"

namespace Platform {

std::optional<RemoteConfigDocument::Values> RemoteConfigDocument::Parse(std::string_view text,
                                                                        std::string* why) {
    if (text.size() > kMaxBytes) {
        if (why) *why = "the document is larger than " + std::to_string(kMaxBytes) + " bytes";
        return std::nullopt;
    }
    // Values nested deeper are printed back into text below, which recurses once per level.
    if (!Engine::JsonNesting::Within(text)) {
        if (why)
            *why = "the document nests deeper than " + std::to_string(Engine::JsonNesting::kLimit) +
                   " levels";
        return std::nullopt;
    }
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (why)
            *why = doc.is_discarded() ? "the document is not JSON"
                                      : "the document is not a JSON object";
        return std::nullopt;
    }
    Values out;
    out.reserve(doc.size());
    for (auto& [key, value] : doc.items())
        out.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    return out;
}

}  // namespace Platform

#include "platform/RemoteConfigDocument.h"

#include <nlohmann/json.hpp>

namespace Platform {

std::optional<RemoteConfigDocument::Values> RemoteConfigDocument::Parse(std::string_view text,
                                                                        std::string* why) {
    if (text.size() > kMaxBytes) {
        if (why) *why = "the document is larger than " + std::to_string(kMaxBytes) + " bytes";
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

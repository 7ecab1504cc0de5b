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

std::string RemoteConfigDocument::WriteStored(const StoredCopy& copy) {
    nlohmann::json doc = {{"fetched_at", copy.fetchedAt},
                          {"url", copy.url},
                          {"etag", copy.etag},
                          {"values", nlohmann::json::object()}};
    for (const auto& [key, value] : copy.values) doc["values"][key] = value;
    // A server's tag is not always UTF-8; the copy is written all the same.
    return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<RemoteConfigDocument::StoredCopy> RemoteConfigDocument::ParseStored(
    std::string_view text, std::string* why) {
    auto refuse = [why](std::string reason) -> std::optional<StoredCopy> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    // The values are printed back into a document below, which recurses once per level.
    if (!Engine::JsonNesting::Within(text)) return refuse("the copy nests too deeply");
    nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return refuse("the copy is not a JSON object");
    auto values = doc.find("values");
    if (values == doc.end()) return refuse("the copy has no values");
    auto at = doc.find("fetched_at");
    // The age of the copy is reckoned from this time: one outside the clock's range would
    // overflow that sum.
    if (at == doc.end() || !at->is_number_integer() ||
        (at->is_number_unsigned() ? at->get<uint64_t>() > uint64_t(INT64_MAX)
                                  : at->get<int64_t>() < 0))
        return refuse("the copy does not say when it was fetched");
    StoredCopy copy;
    auto parsed = Parse(values->dump(), why);
    if (!parsed) return std::nullopt;
    copy.values = std::move(*parsed);
    copy.fetchedAt = at->get<int64_t>();
    if (auto etag = doc.find("etag"); etag != doc.end() && etag->is_string())
        copy.etag = etag->get<std::string>();
    if (auto url = doc.find("url"); url != doc.end() && url->is_string())
        copy.url = url->get<std::string>();
    return copy;
}

}  // namespace Platform

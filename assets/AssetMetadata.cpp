/*
 * Turns the record kept beside a cached file into JSON text and back, and maps a content type to
 * the extension its file is stored with. Both jobs rest on one small table: a content type is
 * looked up in it after being trimmed and lowercased, and a recorded extension is accepted on
 * reading only if the table holds it or it is empty. Parse fills a record field by field and stops
 * at the first bad one, so a caller gets a whole record or none.
 */
#include "assets/AssetMetadata.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace Talvane::Assets {
namespace {
struct MimeExtension {
    std::string_view mimeType;
    std::string_view extension;
};
constexpr MimeExtension kExtensions[] = {
    {"video/mp4", ".mp4"}, {"text/html", ".html"}, {"image/png", ".png"},
    {"image/gif", ".gif"}, {"image/jpg", ".jpg"},  {"image/jpeg", ".jpg"},
};
}  // namespace

std::string AssetMetadata::FileExtensionForMimeType(std::string_view mimeType) {
    // Without a ';' find gives npos and the whole text is kept. "Image/PNG ; q=1" becomes
    // "Image/PNG " here, loses its space below, is lowercased to "image/png" and yields ".png".
    std::string_view type = mimeType.substr(0, mimeType.find(';'));
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
        type.remove_suffix(1);
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front())))
        type.remove_prefix(1);
    std::string lower(type);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& e : kExtensions)
        if (e.mimeType == lower) return std::string(e.extension);
    return {};
}

bool AssetMetadata::IsKnownExtension(std::string_view extension) {
    // Empty has to pass, because FileExtensionForMimeType gives exactly that for a type outside
    // the table.
    if (extension.empty()) return true;
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const MimeExtension& e) { return e.extension == extension; });
}

std::optional<AssetMetadata> AssetMetadata::Parse(std::string_view text, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<AssetMetadata> {
        if (error) *error = why;
        return std::nullopt;
    };
    // With exceptions off, malformed text gives a discarded value, which is no object either, so
    // the next check covers both cases.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) return fail("not a JSON object");
    AssetMetadata meta;
    auto version = doc.find("fileVersion");
    // Read as 64 bits before narrowing: 4294967296 is refused here instead of wrapping to 0. A
    // negative or fractional number already fails the unsigned test.
    if (version == doc.end() || !version->is_number_unsigned() ||
        version->get<uint64_t>() > UINT32_MAX)
        return fail("\"fileVersion\" is missing or not a 32-bit unsigned number");
    meta.fileVersion = version->get<uint32_t>();
    if (auto it = doc.find("mimeType"); it != doc.end() && !it->is_null()) {
        if (!it->is_string()) return fail("\"mimeType\" is not a string");
        meta.mimeType = it->get<std::string>();
    }
    if (auto it = doc.find("fileExtension"); it != doc.end() && !it->is_null()) {
        if (!it->is_string()) return fail("\"fileExtension\" is not a string");
        meta.fileExtension = it->get<std::string>();
    }
    // The extension becomes part of a path: only the ones a download can give are accepted.
    if (!IsKnownExtension(meta.fileExtension)) return fail("\"fileExtension\" is not one we store");
    if (auto it = doc.find("url"); it != doc.end() && !it->is_null()) {
        if (!it->is_string()) return fail("\"url\" is not a string");
        meta.url = it->get<std::string>();
    }
    return meta;
}

std::string AssetMetadata::ToJson() const {
    nlohmann::json doc = {{"fileVersion", fileVersion}, {"fileExtension", fileExtension}};
    if (mimeType) doc["mimeType"] = *mimeType;
    if (!url.empty()) doc["url"] = url;
    // A URL need not be valid UTF-8; its bad bytes are replaced rather than refused.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace Talvane::Assets

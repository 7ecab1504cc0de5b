#pragma once
// The meta file beside every cached file: the version it was downloaded as, the content type
// the server sent and the extension the file was stored with. A JSON object:
//
//     {"fileVersion": 3, "mimeType": "image/png", "fileExtension": ".png",
//      "url": "https://cdn.example.com/promo.png"}
//
// "url" is the address the file came from (temporary resources only), so that a file name
// two addresses would share is never taken for the other's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Talvane::Assets {

class AssetMetadata {
public:
    uint32_t fileVersion = 0;
    std::optional<std::string> mimeType;
    std::string fileExtension;
    std::string url;

    // The extension a content type is stored with (".mp4", ".html", ".png", ".gif", ".jpg");
    // empty for any other type. Parameters (";charset=...") and letter case are ignored.
    static std::string FileExtensionForMimeType(std::string_view mimeType);
    // Whether `extension` is one a meta file may record (one of the above, or empty).
    static bool IsKnownExtension(std::string_view extension);

    // Reads a meta file's text; nullopt with the reason when it is not a meta record (not
    // JSON, a field of the wrong type or out of range, an extension no content type gives).
    static std::optional<AssetMetadata> Parse(std::string_view text, std::string* error = nullptr);
    std::string ToJson() const;

    bool operator==(const AssetMetadata&) const = default;
};

}  // namespace Talvane::Assets

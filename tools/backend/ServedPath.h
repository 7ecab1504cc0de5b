#pragma once
// Turns the tail of a request path into a file inside a served folder, or a refusal. The one
// gate between what a client sends and the file system: nothing it answers lies outside the
// folder, whatever the path spells (dot segments, encoded separators, absolute paths, symbolic
// links pointing out).

#include <filesystem>
#include <string>
#include <string_view>

namespace Backend {

class ServedPath {
public:
    struct Result {
        int status = 0;              // 200 when `file` is set; 400, 403 or 404 otherwise
        std::filesystem::path file;  // absolute, inside the served folder
        std::string error;           // why it was refused, for the answer's message
        bool ok() const { return status == 200; }
    };

    // `decodedTail`: the path below the route's prefix after percent decoding (what the
    // server's router gives); `rawTarget`: the request target exactly as sent, which is where
    // an encoded separator or NUL is still visible.
    static Result Resolve(const std::filesystem::path& root, std::string_view decodedTail,
                          std::string_view rawTarget);

    // Whether `decodedTail` is a plain relative path: segments separated by single "/", none
    // of them empty, "." or "..", no backslash, no control character. Sets `why` when not.
    static bool IsPlainRelative(std::string_view decodedTail, std::string* why);

    // Whether the raw target carries a percent-encoded "/", "\" or NUL before its query.
    static bool HasEncodedSeparator(std::string_view rawTarget);

    // One path segment made of letters, digits, ".", "_" and "-" (and not "." or "..").
    static bool IsPlainSegment(std::string_view segment);

    // The content type answered for a file, by its extension; "application/octet-stream" for
    // unknown ones.
    static std::string_view ContentType(const std::filesystem::path& file);
};

}  // namespace Backend

/*
 * Maps a request path onto a regular file below a root folder, and a file name onto a content
 * type. Resolve works in a fixed order: the raw target, the spelling of the decoded tail, then the
 * real location on disk, with symbolic links followed before the comparison with the root. The
 * first step that fails sets the status and reason and ends the call; `file` is set only with 200.
 */
#include "tools/backend/ServedPath.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>
#include <utility>

namespace Backend {
namespace fs = std::filesystem;

namespace {
// Compares whole path elements, so "/srv/ab" is not inside "/srv/a", as a text prefix test would
// have it. Both paths must already be canonical, since ".." is compared like an ordinary name.
bool IsInside(const fs::path& root, const fs::path& candidate) {
    auto r = root.begin();
    auto c = candidate.begin();
    for (; r != root.end(); ++r, ++c) {
        // A trailing separator of the root shows up as an empty last element.
        if (r->empty() && std::next(r) == root.end()) return true;
        if (c == candidate.end() || *r != *c) return false;
    }
    return true;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return out;
}
}  // namespace

bool ServedPath::HasEncodedSeparator(std::string_view raw) {
    raw = raw.substr(0, raw.find('?'));
    // The bound leaves room for two digits after '%'. "a%2Fb" matches at index 1; "%252F" does
    // not, as it decodes to the text "%2F" and not to a separator.
    for (size_t i = 0; i + 2 < raw.size(); ++i) {
        if (raw[i] != '%') continue;
        std::string code = Lower(raw.substr(i + 1, 2));
        if (code == "2f" || code == "5c" || code == "00") return true;
    }
    return false;
}

bool ServedPath::IsPlainRelative(std::string_view tail, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (tail.empty()) return refuse("empty path");
    if (tail.front() == '/') return refuse("absolute path");
    for (unsigned char ch : tail) {
        if (ch < 0x20 || ch == 0x7f) return refuse("control character in path");
        if (ch == '\\') return refuse("backslash in path");
    }
    size_t start = 0;
    // With <= a trailing slash is seen: for "a/" start reaches 2, the size, and the empty last
    // segment is refused.
    while (start <= tail.size()) {
        size_t end = tail.find('/', start);
        if (end == std::string_view::npos) end = tail.size();
        std::string_view segment = tail.substr(start, end - start);
        if (segment.empty()) return refuse("empty path segment");
        if (segment == "." || segment == "..") return refuse("dot segment in path");
        start = end + 1;
    }
    return true;
}

bool ServedPath::IsPlainSegment(std::string_view segment) {
    // all_of is true for an empty range, so the empty segment needs its own test.
    if (segment.empty() || segment == "." || segment == "..") return false;
    return std::all_of(segment.begin(), segment.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '.' || ch == '_' || ch == '-';
    });
}

ServedPath::Result ServedPath::Resolve(const fs::path& root, std::string_view tail,
                                       std::string_view rawTarget) {
    Result r;
    // Has to look at the raw target: once decoded, "%2F" and "/" are the same character.
    if (HasEncodedSeparator(rawTarget)) {
        r.status = 400;
        r.error = "encoded separator in path";
        return r;
    }
    if (!IsPlainRelative(tail, &r.error)) {
        r.status = 400;
        return r;
    }
    std::error_code ec;
    fs::path base = fs::canonical(root, ec);
    if (ec) {
        r.status = 404;
        r.error = "nothing is served here";
        return r;
    }
    // The weak form accepts names that do not exist, so a missing file goes on to the 404 below.
    fs::path file = fs::weakly_canonical(base / fs::path(std::string(tail)), ec);
    if (ec || !IsInside(base, file)) {
        // A symbolic link inside the folder that points out of it.
        r.status = 403;
        r.error = "path leaves the served folder";
        return r;
    }
    if (!fs::is_regular_file(file, ec)) {
        r.status = 404;
        r.error = "no such file";
        return r;
    }
    r.status = 200;
    r.file = std::move(file);
    return r;
}

std::string_view ServedPath::ContentType(const fs::path& file) {
    // The client keys its cache extensions on these exact texts, so no parameters are added.
    static const std::array<std::pair<std::string_view, std::string_view>, 12> types{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".mp4", "video/mp4"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".json", "application/json"},
        {".txt", "text/plain"},
        {".css", "text/css"},
        {".js", "text/javascript"},
        {".csv", "text/csv"},
    }};
    std::string ext = Lower(file.extension().string());
    // The array size must match its entries: a spare slot would hold an empty extension and give
    // files without one an empty type.
    for (auto& [e, type] : types)
        if (ext == e) return type;
    return "application/octet-stream";
}

}  // namespace Backend

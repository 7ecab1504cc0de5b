/*
 * Splits an address into scheme, host and query with libcurl's URL parser, so that a caller can
 * decide by scheme before opening anything. Text that does not parse gives no value; a missing
 * host or query only leaves its field empty.
 */
#include "crosspromo/ClickUrl.h"

#include <cctype>
#include <memory>

#include <curl/curl.h>

namespace Talvane::CrossPromo {

namespace {
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// libcurl allocates the text, so it must go back through curl_free; the returned string is a copy
// that outlives it.
std::string Part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || !raw) return {};
    std::unique_ptr<char, TextDeleter> text(raw);
    return text.get();
}
}  // namespace

std::optional<ClickUrl> ClickUrl::Parse(const std::string& text) {
    if (text.empty() || text.size() > 8192) return std::nullopt;
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return std::nullopt;
    // Any scheme (so that "file:" and "javascript:" are recognised and refused by the caller),
    // no guessing of a missing one.
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    ClickUrl parts;
    parts.scheme = Part(url.get(), CURLUPART_SCHEME);
    // The cast keeps bytes above 127 from reaching tolower as negative values, which would be
    // undefined.
    for (char& c : parts.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parts.host = Part(url.get(), CURLUPART_HOST);
    parts.query = Part(url.get(), CURLUPART_QUERY);
    if (parts.scheme.empty()) return std::nullopt;
    return parts;
}

}  // namespace Talvane::CrossPromo

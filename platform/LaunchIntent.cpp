/*
 * Holds the link and extras the program was started with, and checks and reads such input. Set
 * replaces both under one lock, and the getters return copies. The parsing functions do not touch
 * that state: ParseExtra splits one pair, while QueryParameters first asks IsLink, then cuts the
 * query into parts and decodes them, refusing the whole link if one part is bad.
 */
#include "platform/LaunchIntent.h"

#include <cctype>
#include <mutex>

namespace Platform {
namespace {

struct State {
    std::mutex mutex;
    std::optional<std::string> url;
    LaunchIntent::Pairs extras;
};
State& S() {
    static State s;
    return s;
}

bool HasControl(std::string_view s) {
    // Unsigned, because a signed char would make the bytes of non-ASCII text negative and so count
    // them as control characters.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. 0 marks a
        // byte that cannot start a sequence.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1f : n == 3 ? c & 0x0f : c & 0x07;
        for (size_t k = 1; k < n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return false;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Smallest value that needs n bytes, indexed by n. The pair C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// Works byte by byte, so UTF-8 can be judged only at the end: "%C3%A9" is one character made of
// two escapes. A bare or cut-off "%", such as "%4", gives nothing.
std::optional<std::string> Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%') {
            int hi = i + 2 < s.size() ? HexValue(s[i + 1]) : -1;
            int lo = hi >= 0 ? HexValue(s[i + 2]) : -1;
            if (lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += s[i];
        }
    }
    if (!IsUtf8(out)) return std::nullopt;
    return out;
}

}  // namespace

void LaunchIntent::Set(std::optional<std::string> url, Pairs extras) {
    std::lock_guard lock(S().mutex);
    S().url = std::move(url);
    S().extras = std::move(extras);
}

std::optional<std::string> LaunchIntent::url() {
    std::lock_guard lock(S().mutex);
    return S().url;
}

LaunchIntent::Pairs LaunchIntent::extras() {
    std::lock_guard lock(S().mutex);
    return S().extras;
}

void LaunchIntent::Reset() {
    Set(std::nullopt, {});
}

// Both `out` and `why` must point to something; `out` is written on success only. The first "="
// splits, so "a=b=c" gives "a" and "b=c".
bool LaunchIntent::ParseExtra(std::string_view text, std::pair<std::string, std::string>* out,
                              std::string* why) {
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) return *why = "expected KEY=VALUE", false;
    if (eq == 0) return *why = "the key is empty", false;
    if (HasControl(text)) return *why = "control characters are not allowed", false;
    if (!IsUtf8(text)) return *why = "the text is not UTF-8", false;
    *out = {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
    return true;
}

bool LaunchIntent::IsLink(std::string_view url, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (url.size() > 4096) return refuse("the link is longer than 4096 bytes");
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return refuse("the link has no scheme");
    if (!std::isalpha(static_cast<unsigned char>(url[0])))
        return refuse("the scheme must start with a letter");
    for (size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return refuse("the scheme has a character a scheme cannot have");
    }
    // Bytes of 0x80 and above pass here; QueryParameters rejects ill-formed ones in the query
    // through Decode.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return refuse("the link has a space or control character");
    return true;
}

std::optional<LaunchIntent::Pairs> LaunchIntent::QueryParameters(std::string_view url,
                                                                 std::string* why) {
    if (!IsLink(url, why)) return std::nullopt;
    Pairs out;
    size_t q = url.find('?');
    if (q == std::string_view::npos) return out;
    std::string_view query = url.substr(q + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        size_t eq = part.find('=');
        // Decoding comes after the split, so an encoded separator stays data: "c=a%26b" gives
        // c="a&b".
        auto key = Decode(part.substr(0, eq));
        auto value =
            Decode(eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1));
        if (!key || !value) {
            if (why) *why = "a query parameter is not properly encoded";
            return std::nullopt;
        }
        // A part such as "=5" is skipped, though its value has been checked by then.
        if (key->empty()) continue;
        out.emplace_back(std::move(*key), std::move(*value));
    }
    return out;
}

}  // namespace Platform

#pragma once
// What the application was started with, as a phone's launch intent carries it: a link (the
// intent's data: a deep link such as "billow://promo?pid=spring_mail&c=launch") and extras
// (key and text pairs, such as those of a notification that opened the application). On this
// desktop they come from the command line (`--launch-url`, `--launch-extra KEY=VALUE`).
//
// Both are outside input: the link is checked and its query read by this class alone, and
// extras are plain text pairs. Thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

class LaunchIntent {
public:
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    static void Set(std::optional<std::string> url, Pairs extras);
    static std::optional<std::string> url();
    static Pairs extras();
    static void Reset();

    // "KEY=VALUE" (the value may be empty or hold further "="); the key is not empty and
    // neither holds control characters. False with the reason otherwise.
    static bool ParseExtra(std::string_view text, std::pair<std::string, std::string>* out,
                           std::string* why);
    // A link "scheme:rest" whose scheme is letters, digits, "+", "-" or "." starting with a
    // letter, without spaces or control characters, at most 4096 bytes. False with the reason.
    static bool IsLink(std::string_view url, std::string* why);
    // The query parameters of a link, in order, '+' and %XX decoded ("a=1&b&c=%20" gives a=1,
    // b="", c=" "); a fragment is not part of the query. Nothing for a text that is not a link
    // or whose decoded parameters are not valid UTF-8.
    static std::optional<Pairs> QueryParameters(std::string_view url, std::string* why = nullptr);
};

}  // namespace Platform

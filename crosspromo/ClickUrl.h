#pragma once
// The parts of an address from advert data or a server's answer, read by libcurl's URL parser
// (never by hand): scheme (lower case), host and query (without "?").

#include <optional>
#include <string>

namespace Talvane::CrossPromo {

struct ClickUrl {
    std::string scheme;
    std::string host;
    std::string query;

    // None when the text is not an absolute address with a scheme.
    static std::optional<ClickUrl> Parse(const std::string& text);
};

}  // namespace Talvane::CrossPromo

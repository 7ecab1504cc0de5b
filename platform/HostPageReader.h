#pragma once
// Reads a downloaded cross-promotion host page with libxml2's HTML parser (no network, no
// entities from outside, errors recovered as a browser would). Texts are trimmed, their runs of
// white space folded to one space, and cut to a length an advert can show.

#include <optional>
#include <string>
#include <string_view>

#include "platform/HostPage.h"

namespace Platform {

class HostPageReader {
public:
    static constexpr size_t MaxPageBytes = 1 << 20;
    static constexpr size_t MaxTextLength = 200;

    // None (with `error` set) when the bytes are no HTML page with a body, or too large.
    static std::optional<HostPage> Read(std::string_view html, std::string* error = nullptr);
    // The same for a file.
    static std::optional<HostPage> ReadFile(const std::string& path, std::string* error = nullptr);
    // "#rrggbb" (or "#rgb"), any case; none for anything else.
    static std::optional<Engine::Color> ParseColor(std::string_view text);
};

}  // namespace Platform

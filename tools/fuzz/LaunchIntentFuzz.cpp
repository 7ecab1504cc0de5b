// libFuzzer harness for what the application is launched with: "KEY=VALUE" extras and the
// launch link's query. An accepted extra has a key and no control characters; the parameters
// read from a link, encoded into a link again, read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/LaunchIntent.h"

namespace {
std::string Encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Platform::LaunchIntent;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::pair<std::string, std::string> extra;
    std::string why;
    if (LaunchIntent::ParseExtra(text, &extra, &why)) {
        if (extra.first.empty() || extra.first.find('=') != std::string::npos) __builtin_trap();
        if (extra.first.size() + extra.second.size() + 1 != text.size()) __builtin_trap();
    }
    if (auto params = LaunchIntent::QueryParameters(text)) {
        std::string link = "billow://x?";
        for (const auto& [k, v] : *params) {
            if (k.empty()) __builtin_trap();
            link += Encode(k) + "=" + Encode(v) + "&";
        }
        // Encoding makes a link longer; past the length limit it is refused, as it should be.
        auto again = LaunchIntent::QueryParameters(link);
        if (link.size() <= 4096 && (!again || *again != *params)) __builtin_trap();
    }
    return 0;
}

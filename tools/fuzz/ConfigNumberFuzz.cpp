// The numbers of configuration texts (remote pacing values): whatever the text, a parse either
// fails or gives a value the text really holds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ads/ConfigNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto i = Game::ConfigNumber::ParseInt(text, &error);
    if (i) {
        // Only blanks, one sign and digits.
        int signs = 0;
        for (char c : text) {
            if (c == '+' || c == '-')
                ++signs;
            else if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c >= '0' && c <= '9')))
                std::abort();
        }
        if (signs > 1) std::abort();
        if (Game::ConfigNumber::ParseInt(std::to_string(*i)) != i) std::abort();
        auto f = Game::ConfigNumber::ParseFloat(text);
        if (!f || std::fabs(double(*f) - double(*i)) > std::fabs(double(*i)) * 1e-6 + 1e-6)
            std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    error.clear();
    auto f = Game::ConfigNumber::ParseFloat(text, &error);
    if (f && !std::isfinite(*f)) std::abort();
    if (!f && error.empty()) std::abort();
    return 0;
}

/*
 * Turns configuration texts into numbers. Both public parsers go through one template, which trims
 * blanks, converts with from_chars and accepts the result only if the whole text was used. A
 * failure gives an empty optional and, when the caller passed an error text, the reason with the
 * untrimmed input quoted.
 */
#include "ads/ConfigNumber.h"

#include <charconv>
#include <cmath>

namespace Game {
namespace {

std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

template <class T>
std::optional<T> Parse(std::string_view text, std::string* error, const char* what) {
    std::string_view s = Trim(text);
    // from_chars takes no leading plus sign.
    if (!s.empty() && s.front() == '+' && s.size() > 1 && s[1] != '-') s.remove_prefix(1);
    T value{};
    std::from_chars_result r{};
    if constexpr (std::is_floating_point_v<T>)
        r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    else
        r = std::from_chars(s.data(), s.data() + s.size(), value);
    // "12abc" converts to 12 but stops at the a, so the end check refuses it; "1.5" read as an
    // integer fails the same way.
    bool ok = !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
    // from_chars takes "inf" and "nan" as valid floats; this test is what turns them away.
    if constexpr (std::is_floating_point_v<T>) ok = ok && std::isfinite(value);
    if (ok) return value;
    if (error) {
        if (r.ec == std::errc::result_out_of_range)
            *error = "'" + std::string(text) + "' is out of range for " + what;
        else
            *error = "'" + std::string(text) + "' is not " + what;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> ConfigNumber::ParseInt(std::string_view text, std::string* error) {
    return Parse<int32_t>(text, error, "a 32-bit integer");
}

std::optional<float> ConfigNumber::ParseFloat(std::string_view text, std::string* error) {
    return Parse<float>(text, error, "a finite number");
}

}  // namespace Game

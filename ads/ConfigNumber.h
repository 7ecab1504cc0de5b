#pragma once
// Numbers in configuration texts (remote values are all texts). An integer is an optional
// sign and decimal digits that fit 32 bits, with blanks allowed around it; a float also takes
// a fraction and an exponent, and must be finite. Anything else does not parse, and `error`
// says why.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Game {

class ConfigNumber {
public:
    static std::optional<int32_t> ParseInt(std::string_view text, std::string* error = nullptr);
    static std::optional<float> ParseFloat(std::string_view text, std::string* error = nullptr);
};

}  // namespace Game

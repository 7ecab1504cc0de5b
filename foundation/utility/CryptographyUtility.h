#pragma once
// Text digests for checksums and patch validation.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Talvane::Utility {

class CryptographyUtility {
public:
    // MD5 of the UTF-8 bytes, as 32 lower-case hexadecimal digits.
    static std::string MD5(std::string_view input);
    static std::string MD5(std::span<const uint8_t> data);
};

}  // namespace Talvane::Utility

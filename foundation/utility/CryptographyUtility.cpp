/*
 * Computes an MD5 digest through OpenSSL's EVP interface and spells it as hexadecimal text. The
 * string overload views its characters as bytes and forwards to the span overload.
 */
#include "foundation/utility/CryptographyUtility.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace Talvane::Utility {

std::string CryptographyUtility::MD5(std::string_view input) {
    return MD5(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
}

std::string CryptographyUtility::MD5(std::span<const uint8_t> data) {
    // The deleter frees the context on the throwing path too.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("MD5 digest is not available");
    static constexpr char kHex[] = "0123456789abcdef";
    // Two digits per byte, high half first: 16 digest bytes give 32 characters, and 0x3F becomes
    // "3f".
    std::string out(length * 2, '0');
    for (unsigned int i = 0; i < length; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 0xF];
    }
    return out;
}

}  // namespace Talvane::Utility

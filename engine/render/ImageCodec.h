#pragma once
// PNG and JPEG in and out of RGBA8 pixels, through libpng and libjpeg-turbo: the libraries made
// (and fuzzed) for reading images from outside. Damaged, truncated or oversized input is an
// error with a reason, never a crash or a partly filled image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

class ImageCodec {
public:
    // Larger images are refused before any pixel memory is taken (a few header bytes can claim
    // a picture of gigabytes).
    static constexpr uint32_t kMaxSide = 8192;
    static constexpr uint64_t kMaxPixels = uint64_t(8192) * 4096;

    struct Image {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel
    };

    // PNG or JPEG, told apart by their signatures. False with `error` set for anything else.
    static bool Decode(const uint8_t* data, size_t size, Image& out, std::string* error);
    static bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string* error);
    static bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string* error);
    static bool IsPng(const uint8_t* data, size_t size);
    static bool IsJpeg(const uint8_t* data, size_t size);

    // Encodes RGBA8 rows (from the top) as PNG.
    static bool EncodePng(int width, int height, const uint8_t* rgba, std::vector<uint8_t>& out,
                          std::string* error);
};

}  // namespace Engine

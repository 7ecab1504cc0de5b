#pragma once
// An RGBA8 image in memory, decoded from PNG or JPEG (ImageCodec) or made from a colour.
// Renderers upload it on first use and again whenever `version()` changes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace Engine {

// Point: the nearest texel, no mip levels. Bilinear: four texels of the nearest mip level.
// Trilinear: bilinear in the two nearest mip levels, blended (twice the texture reads).
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1 };

class Texture : public Asset {
public:
    static constexpr const char* kAssetTypeName = "Texture";

    Texture() = default;
    Texture(int width, int height, Color fill = Color::White());

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows from the top of the image, 4 bytes a pixel.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    std::vector<uint8_t>& MutablePixels() {
        version_ = NextVersion();
        return pixels_;
    }
    Color GetPixel(int x, int y) const;  // x, y from the top-left corner
    void SetPixel(int x, int y, Color c);
    // Replaces the image with one of the given size filled with `fill`.
    void Resize(int width, int height, Color fill = Color::Clear());
    uint32_t version() const { return version_; }
    // True for the stand-in made when an image could not be loaded.
    bool isPlaceholder() const { return placeholder_; }

    // Texture coordinates (v down) of the centre of an opaque white texel whose neighbours are
    // white too, when the image has one: untextured user-interface quads sample it so they
    // share a draw call with the image's textured ones.
    std::optional<Vector2> whiteTexel;
    // Looks for a 3×3 block of opaque white and records its centre; false when there is none.
    bool FindWhiteTexel();

    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

    // The one way images from outside (content, downloads, caches) become textures: PNG or
    // JPEG bytes, decoded by libpng or libjpeg-turbo. nullptr (and `error` set) when they are
    // not a whole image of an allowed size (ImageCodec::kMaxSide). Any thread.
    static std::shared_ptr<Texture> Decode(const uint8_t* data, size_t size, std::string* error);
    // The same for a file; `error` also gives the system's reason a file cannot be read.
    static std::shared_ptr<Texture> DecodeFile(const std::string& path, std::string* error);
    // Loads a file. A missing or broken file is logged once per path and yields the
    // placeholder, so that the object still draws (in a colour no artist would pick).
    static std::shared_ptr<Texture> Load(const std::string& path);
    // A 1×1 image of one colour (solid-colour textures, the default white base map).
    static std::shared_ptr<Texture> Solid(Color c);
    static std::shared_ptr<Texture> White();
    // Writes the image as PNG; false (with the reason logged) when the file cannot be written.
    bool WritePng(const std::string& path) const;
    // The same without logging: `error` gets the reason (the system's, for a failed write).
    bool WritePng(const std::string& path, std::string* error) const;
    // Magenta and black checks: what a missing image looks like on screen.
    static std::shared_ptr<Texture> Placeholder();

private:
    // One counter for every texture, so that an address and a version never name two images
    // (a texture freed and another made at the same address still reads as changed).
    static uint32_t NextVersion() {
        static std::atomic<uint32_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> pixels_;
    uint32_t version_ = NextVersion();
    bool placeholder_ = false;
};

}  // namespace Engine

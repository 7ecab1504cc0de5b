#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Console.h"

namespace Engine {
namespace {
// NaN (a fade divided by zero, say) becomes 0: converting it to an integer is undefined.
uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f));
}

}  // namespace

Texture::Texture(int width, int height, Color fill) {
    Resize(width, height, fill);
}

void Texture::Resize(int width, int height, Color fill) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    const uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4)
        for (int k = 0; k < 4; ++k) pixels_[i + k] = px[k];
    version_ = NextVersion();
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color::Clear();
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    p[0] = ToByte(c.r), p[1] = ToByte(c.g), p[2] = ToByte(c.b), p[3] = ToByte(c.a);
    version_ = NextVersion();
}

std::shared_ptr<Texture> Texture::Decode(const uint8_t* data, size_t size, std::string* error) {
    int w = 0, h = 0, n = 0;
    if (!data || size == 0 || size > size_t(INT32_MAX)) {
        if (error) *error = "empty image data";
        return nullptr;
    }
    stbi_uc* px = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!px) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->width_ = w;
    t->height_ = h;
    t->pixels_.assign(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string why;
    if (in) {
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (auto t = Decode(bytes.data(), bytes.size(), &why)) {
            t->SetPath(path);
            return t;
        }
    } else {
        why = "file not found";
    }
    if (Console::FirstTime("texture:" + path))
        Console::LogError("Texture could not be loaded: " + path + " (" + why + ")");
    auto p = std::make_shared<Texture>(*Placeholder());
    p->SetPath(path);
    return p;
}

bool Texture::FindWhiteTexel() {
    auto white = [&](int x, int y) {
        const uint8_t* p = &pixels_[(size_t(y) * size_t(width_) + size_t(x)) * 4];
        return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    };
    for (int y = 1; y + 1 < height_; ++y)
        for (int x = 1; x + 1 < width_; ++x) {
            if (!white(x, y)) continue;
            bool block = true;
            for (int j = -1; j <= 1 && block; ++j)
                for (int i = -1; i <= 1 && block; ++i) block = white(x + i, y + j);
            if (block) {
                whiteTexel = Vector2{(x + 0.5f) / float(width_), (y + 0.5f) / float(height_)};
                return true;
            }
        }
    whiteTexel.reset();
    return false;
}

bool Texture::WritePng(const std::string& path) const {
    if (width_ <= 0 || height_ <= 0) {
        Console::LogError("Cannot write an empty image to " + path);
        return false;
    }
    if (!stbi_write_png(path.c_str(), width_, height_, 4, pixels_.data(), width_ * 4)) {
        Console::LogError("Could not write the image " + path);
        return false;
    }
    return true;
}

std::shared_ptr<Texture> Texture::Solid(Color c) {
    auto t = std::make_shared<Texture>(1, 1, c);
    t->filterMode = FilterMode::Point;
    return t;
}

std::shared_ptr<Texture> Texture::White() {
    static const std::shared_ptr<Texture> white = Solid(Color::White());
    return white;
}

std::shared_ptr<Texture> Texture::Placeholder() {
    static const std::shared_ptr<Texture> checks = [] {
        auto t = std::make_shared<Texture>(8, 8, Color::Black());
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (((x / 2) + (y / 2)) % 2 == 0) t->SetPixel(x, y, Color::Magenta());
        t->filterMode = FilterMode::Point;
        t->placeholder_ = true;
        t->SetName("Placeholder");
        return t;
    }();
    return checks;
}

}  // namespace Engine

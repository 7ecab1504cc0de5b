/*
 * Keeps RGBA8 images in memory and moves them between files, bytes and pixels. DecodeFile reads a
 * whole file and hands it to Decode, which takes over the decoder's pixel buffer; Load wraps both
 * and answers a failure with a copy of the placeholder, so it does not return null. Pixels are
 * four bytes each, rows from the top. Resize and SetPixel take a new version number, which tells a
 * renderer that its uploaded copy is stale.
 */
#include "engine/render/Texture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/core/Console.h"
#include "engine/render/ImageCodec.h"

namespace Engine {
namespace {
// NaN (a fade divided by zero, say) becomes 0: converting it to an integer is undefined.
uint8_t ToByte(float v) {
    // Written as a negated comparison because NaN compares false with everything, so it leaves
    // here together with zero and negatives.
    if (!(v > 0.0f)) return 0;
    // Rounds to nearest: 0.5 gives 127.5, which lround takes up to 128.
    return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f));
}

std::string SystemReason(int err) {
    return std::strerror(err);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = SystemReason(errno);
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (error) *error = SystemReason(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return true;
}

// Every write and the close are checked: a full disk shows at either. A file that was begun
// and could not be finished is removed rather than left torn.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes,
                    std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = SystemReason(errno);
        return false;
    }
    int err = 0;
    for (size_t done = 0; done < bytes.size() && !err;) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += size_t(n);
    }
    // The type is read while fd is still open. Only a regular file is unlinked on failure, so a
    // path naming a device or a pipe keeps its entry.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
    if (!err) return true;
    if (regular) ::unlink(path.c_str());
    if (error) *error = SystemReason(err);
    return false;
}

}  // namespace

Texture::Texture(int width, int height, Color fill) {
    Resize(width, height, fill);
}

void Texture::Resize(int width, int height, Color fill) {
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    // The size_t cast comes first, so that the product is not computed in int: 30000 by 30000
    // needs 3.6 billion bytes.
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    const uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (size_t i = 0; i < pixels_.size(); i += 4)
        for (int k = 0; k < 4; ++k) pixels_[i + k] = px[k];
    version_ = NextVersion();
}

// Outside the image reads as clear. Inside, row y starts y * width_ pixels in: (1, 2) in an image
// 4 wide is byte (2 * 4 + 1) * 4 = 36.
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
    ImageCodec::Image image;
    if (!ImageCodec::Decode(data, size, image, error)) return nullptr;
    auto t = std::make_shared<Texture>();
    t->width_ = image.width;
    t->height_ = image.height;
    t->pixels_ = std::move(image.rgba);
    return t;
}

std::shared_ptr<Texture> Texture::DecodeFile(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error)) return nullptr;
    auto t = Decode(bytes.data(), bytes.size(), error);
    if (t) t->SetPath(path);
    return t;
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    std::string why;
    if (auto t = DecodeFile(path, &why)) return t;
    if (Console::FirstTime("texture:" + path))
        Console::LogError("Texture could not be loaded: " + path + " (" + why + ")");
    // A copy, since SetPath on the shared placeholder would change it for every holder. The copy
    // keeps the placeholder flag and point filtering.
    auto p = std::make_shared<Texture>(*Placeholder());
    p->SetPath(path);
    return p;
}

// Scans row by row and takes the first match. Images under 3 pixels on a side have no inner texel
// and yield false. The neighbours must be white because bilinear filtering mixes them in. The
// result is not updated when pixels change, so call it again after edits.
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
                // Half a texel reaches the centre: texel (2, 3) of an 8 by 8 image gives (0.3125,
                // 0.4375).
                whiteTexel = Vector2{(x + 0.5f) / float(width_), (y + 0.5f) / float(height_)};
                return true;
            }
        }
    whiteTexel.reset();
    return false;
}

bool Texture::WritePng(const std::string& path) const {
    std::string why;
    if (WritePng(path, &why)) return true;
    Console::LogError("Could not write the image " + path + ": " + why);
    return false;
}

bool Texture::WritePng(const std::string& path, std::string* error) const {
    std::vector<uint8_t> png;
    // The file is opened only after encoding succeeds, so an encoding error leaves an existing
    // file as it was.
    return ImageCodec::EncodePng(width_, height_, pixels_.data(), png, error) &&
           WriteWholeFile(path, png, error);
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
        // Checks of 2 by 2 pixels: (0, 0) sums to 0 and is magenta, (2, 0) sums to 1 and stays
        // black, (2, 2) sums to 2 and is magenta.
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

/*
 * Turns distance functions into pixels. Fill and Erase sample the distance at each pixel centre,
 * turn it into a coverage from 0 to 1 and change a row-by-row float buffer that starts
 * transparent. CopyTo then converts the result to straight colour for a texture. The static shapes
 * only compute distances, so callers can combine them before filling.
 */
#include "tools/ui-art/Raster.h"

#include <algorithm>
#include <cmath>

namespace UiArt {

Raster::Raster(int width, int height) : w_(width), h_(height), px_(size_t(width) * height * 4, 0) {}

void Raster::Fill(const Distance& d, Color c, int x0, int y0, int x1, int y1) {
    Fill(
        d, [c](Vector2) { return c; }, x0, y0, x1, y1);
}

void Raster::Fill(const Distance& d, const Paint& paint, int x0, int y0, int x1, int y1) {
    // Clips the box to the image, which keeps the buffer index in range. A box wholly outside
    // leaves the loops empty.
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Vector2 p{float(x) + 0.5f, float(y) + 0.5f};
            // The edge is a ramp one pixel wide: a distance of -0.5 or less covers fully, 0 covers
            // half, 0.25 a quarter and 0.5 nothing.
            const float cover = std::clamp(0.5f - d(p), 0.0f, 1.0f);
            if (cover <= 0) continue;
            const Color c = paint(p);
            const float a = c.a * cover;
            float* o = &px_[(size_t(y) * w_ + x) * 4];
            // The buffer already holds colour times alpha, so what is there is only scaled by 1 -
            // a. Paint of alpha 0.8 at half cover gives a = 0.4, and an opaque pixel stays opaque:
            // 0.4 + 0.6.
            o[0] = c.r * a + o[0] * (1 - a);
            o[1] = c.g * a + o[1] * (1 - a);
            o[2] = c.b * a + o[2] * (1 - a);
            o[3] = a + o[3] * (1 - a);
        }
}

void Raster::Erase(const Distance& d, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, w_), y1 = std::min(y1, h_);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float cover =
                std::clamp(0.5f - d({float(x) + 0.5f, float(y) + 0.5f}), 0.0f, 1.0f);
            float* o = &px_[(size_t(y) * w_ + x) * 4];
            // Scaling all four channels alike lowers the alpha but keeps the straight colour.
            for (int k = 0; k < 4; ++k) o[k] *= 1 - cover;
        }
}

void Raster::CopyTo(Engine::Texture& out, int x, int y) const {
    for (int j = 0; j < h_; ++j)
        for (int i = 0; i < w_; ++i) {
            const float* p = &px_[(size_t(j) * w_ + i) * 4];
            const float a = p[3];
            // Dividing by alpha undoes the premultiplication; fully transparent pixels become
            // clear white, which avoids dividing by zero.
            const Color c = a > 0 ? Color(p[0] / a, p[1] / a, p[2] / a, a) : Color(1, 1, 1, 0);
            out.SetPixel(x + i, y + j, c);
        }
}

float Raster::Circle(Vector2 p, Vector2 c, float r) {
    return (p - c).Magnitude() - r;
}

float Raster::RoundBox(Vector2 p, Vector2 c, Vector2 half, float r) {
    // The corner radius lies within the half size, so rounding does not enlarge the box.
    const float qx = std::fabs(p.x - c.x) - half.x + r;
    const float qy = std::fabs(p.y - c.y) - half.y + r;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Raster::Segment(Vector2 p, Vector2 a, Vector2 b, float r) {
    const Vector2 pa = p - a, ba = b - a;
    // h is the nearest point's place along the segment, clamped to its ends. a and b must differ,
    // as the squared length is the divisor.
    const float h = std::clamp(Vector2::Dot(pa, ba) / Vector2::Dot(ba, ba), 0.0f, 1.0f);
    return (pa - ba * h).Magnitude() - r;
}

float Raster::Polygon(Vector2 p, const std::vector<Vector2>& v) {
    // Distance to the nearest edge, negative when inside (winding-independent).
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        const Vector2 e = v[j] - v[i], w = p - v[i];
        const float h = std::clamp(Vector2::Dot(w, e) / Vector2::Dot(e, e), 0.0f, 1.0f);
        d = std::min(d, (w - e * h).Magnitude());
        // Each edge crossed to the right of p flips the state. The y test fails for horizontal
        // edges, so the division never meets a zero.
        if (((v[i].y > p.y) != (v[j].y > p.y)) &&
            p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

float Raster::Ring(Vector2 p, Vector2 c, float r, float thickness) {
    return std::fabs((p - c).Magnitude() - r) - thickness * 0.5f;
}

}  // namespace UiArt

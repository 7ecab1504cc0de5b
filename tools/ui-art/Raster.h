#pragma once
// A small painter for the interface's art: shapes given as signed distances (negative inside,
// in pixels), filled with an anti-aliased edge one pixel wide and composited over what is
// there. Colours are straight (not premultiplied) RGBA floats; the image is kept
// premultiplied until it is read out.

#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace UiArt {

using Engine::Color;
using Engine::Vector2;

class Raster {
public:
    using Distance = std::function<float(Vector2 p)>;
    using Paint = std::function<Color(Vector2 p)>;

    Raster(int width, int height);
    int width() const { return w_; }
    int height() const { return h_; }

    // Fills where `d` < 0 inside the box [x0, x1) × [y0, y1) (pixels from the top left).
    void Fill(const Distance& d, const Paint& paint, int x0, int y0, int x1, int y1);
    void Fill(const Distance& d, Color c, int x0, int y0, int x1, int y1);

    // Clears where `d` < 0 (a hole cut through what is there), with the same soft edge.
    void Erase(const Distance& d, int x0, int y0, int x1, int y1);

    // Copies the image into a texture at (x, y), pixels from the top left.
    void CopyTo(Engine::Texture& out, int x, int y) const;

    // Distances of the usual shapes, centre and sizes in pixels.
    static float Circle(Vector2 p, Vector2 c, float r);
    static float RoundBox(Vector2 p, Vector2 c, Vector2 half, float r);
    static float Segment(Vector2 p, Vector2 a, Vector2 b, float r);
    // A convex polygon given counter-clockwise or clockwise.
    static float Polygon(Vector2 p, const std::vector<Vector2>& v);
    static float Ring(Vector2 p, Vector2 c, float r, float thickness);

private:
    int w_, h_;
    std::vector<float> px_;  // premultiplied RGBA
};

}  // namespace UiArt

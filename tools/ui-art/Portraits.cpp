/*
 * Paints each picture as a stack of filled shapes, back to front: every Fill is composited over
 * the ones before it, so the order of calls is the depth order. World takes just colours, Skirt
 * just a pattern texture, while Design picks its layers from the model path, the skirt override
 * and the hat flag. Shapes are distance functions combined with min (either shape) and max (the
 * overlap of both). Nothing is kept between calls, and the caller supplies a raster of one cell,
 * normally still blank.
 */
#include "tools/ui-art/Portraits.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Prefab.h"
#include "engine/render/Texture.h"
#include "game/WorldColors.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkirtColorSkin.h"
#include "tools/ui-art/IconBook.h"

namespace UiArt {

namespace {
// The coordinates below are literal numbers for a 128-pixel cell. A larger cell would leave the
// drawings at their present size in the top left corner, not scale them.
constexpr int N = IconBook::kCell;
constexpr float kPi = 3.14159265f;

void Fill(Raster& r, const Raster::Distance& d, Color c) {
    r.Fill(d, c, 0, 0, N, N);
}
void Fill(Raster& r, const Raster::Distance& d, const Raster::Paint& paint) {
    r.Fill(d, paint, 0, 0, N, N);
}

// Blends linearly and returns an opaque colour whatever the alphas of a and b. t is not clamped,
// so callers keep it within 0 to 1.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// A texture tiled over the picture, `scale` texels per pixel; white without one.
Raster::Paint Pattern(const std::shared_ptr<Engine::Texture>& t, float scale, Color tint) {
    // Without a usable texture the paint is the flat tint, so the hat, which passes yellow, stays
    // yellow rather than white.
    if (!t || t->isPlaceholder() || t->width() == 0) return [tint](Vector2) { return tint; };
    // The shared pointer is captured by value, so the texture lives as long as the paint does.
    return [t, scale, tint](Vector2 p) {
        // The remainder repeats the texture. With scale 0.5 and a width of 32, the pixel centre
        // 70.5 gives 35.25, floored to 35, which wraps to texel 3.
        const int x = int(std::floor(p.x * scale)) % t->width();
        const int y = int(std::floor(p.y * scale)) % t->height();
        // A remainder is negative for negative coordinates, so it is raised to the first texel
        // before the lookup.
        const Color c = t->GetPixel(std::max(x, 0), std::max(y, 0));
        return Color(c.r * tint.r, c.g * tint.g, c.b * tint.b, 1);
    };
}

// The distance to a flared skirt: a trapezoid with five circles along its lower edge. y grows
// downwards, so top.y + height is the hem.
float SkirtShape(Vector2 p, Vector2 top, float topHalf, float bottomHalf, float height) {
    const std::vector<Vector2> bell{{top.x - topHalf, top.y},
                                    {top.x + topHalf, top.y},
                                    {top.x + bottomHalf, top.y + height},
                                    {top.x - bottomHalf, top.y + height}};
    // Taking 3 off the distance grows the trapezoid by 3 pixels on each side and rounds its
    // corners.
    float d = Raster::Polygon(p, bell) - 3;
    const int scallops = 5;
    for (int i = 0; i < scallops; ++i) {
        // Centres sit in the middle of five equal parts of the hem. For top.x 64 and bottomHalf 52
        // they are 22.4, 43.2, 64, 84.8 and 105.6. The radius is 11.4 against a spacing of 20.8,
        // so neighbours overlap and leave no gaps.
        const float x = top.x - bottomHalf + (2 * bottomHalf) * (float(i) + 0.5f) / scallops;
        d = std::min(d, Raster::Circle(p, {x, top.y + height}, bottomHalf / scallops + 1));
    }
    return d;
}
}  // namespace

void Portraits::World(Raster& r, const Game::WorldColors& w) {
    const Vector2 c{64, 64};
    const float rad = 58;
    // This disc has radius 62 and the sky over it 58, which leaves a white rim 4 pixels wide.
    Fill(
        r, [&](Vector2 p) { return Raster::Circle(p, c, rad + 4); }, Color(1, 1, 1, 1));
    // The sky disc spans y 6 to 122, so the blend runs from 0 at its top through 0.5 at y 64 to 1
    // at its bottom.
    Fill(
        r, [&](Vector2 p) { return Raster::Circle(p, c, rad); },
        [&](Vector2 p) { return Mix(w.skyColorTop, w.skyColorBottom, (p.y - 6) / 116.0f); });
    // The larger of two distances is their intersection. It clips the scenery to the sky disc, so
    // that nothing paints over the white rim.
    auto inside = [&](Vector2 p, float d) { return std::max(d, Raster::Circle(p, c, rad)); };
    // Two blocks of the world's buildings and its ground.
    Fill(
        r,
        [&](Vector2 p) {
            return inside(p, Raster::RoundBox(p, {40, 74}, {14, 26}, 3));
        },
        w.buildingSideColor);
    Fill(
        r,
        [&](Vector2 p) {
            return inside(p, Raster::RoundBox(p, {84, 80}, {16, 20}, 3));
        },
        w.buildingFaceColor);
    // The roof is one pixel wider than the block on each side and is drawn after it, so it covers
    // the block's upper edge.
    Fill(
        r,
        [&](Vector2 p) {
            return inside(p, Raster::RoundBox(p, {84, 61}, {17, 3}, 2));
        },
        w.buildingTopColor);
    // Only the cap of this large circle shows, from y 92 down. Both blocks end at y 100, so the
    // ground must come after them to hide their feet.
    Fill(
        r,
        [&](Vector2 p) {
            return inside(p, Raster::Circle(p, {64, 170}, 78));
        },
        w.levelSidesColor);
    Fill(
        r,
        [&](Vector2 p) {
            return inside(p, Raster::Circle(p, {38, 34}, 10));
        },
        Color(1, 1, 1, 0.8f));
}

void Portraits::Skirt(Raster& r, const Game::SkirtColorSkin& s) {
    // White and grey only: the store tints the picture with the skirt's colour.
    const Raster::Paint cloth = Pattern(s.baseMap, 0.5f, Color(1, 1, 1, 1));
    Fill(
        r,
        [](Vector2 p) {
            return SkirtShape(p, {64, 26}, 20, 52, 72);
        },
        cloth);
    // Three folds fan out from the waist: the one ending at x 42 starts at 64 - 22 * 0.35 = 56.3.
    // The max with the skirt's own shape keeps them on the cloth, so its numbers must match those
    // of the fill above.
    for (float x : {42.0f, 64.0f, 86.0f})
        Fill(
            r,
            [x](Vector2 p) {
                return std::max(Raster::Segment(p, {64 + (x - 64) * 0.35f, 34}, {x, 96}, 2.5f),
                                SkirtShape(p, {64, 26}, 20, 52, 72));
            },
            Color(0.84f, 0.84f, 0.88f, 0.9f));
    // The waistband covers the cloth's upper edge at y 23 and ends at y 31, just above the folds.
    Fill(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 24}, {22, 7}, 3);
        },
        Color(0.9f, 0.9f, 0.93f, 1));
}

void Portraits::Design(Raster& r, const Game::CharacterDesignSkin& d) {
    // Without an override the path is empty, so none of the three words is found and the extras
    // are left out. The tests are independent and case-sensitive: a path may switch on several.
    const std::string model = d.graphicsObjectOverride ? d.graphicsObjectOverride->path() : "";
    const bool wings = model.find("Fairy") != std::string::npos;
    const bool royal = model.find("Royal") != std::string::npos;
    const bool balloon = model.find("Balloon") != std::string::npos;
    const Color skin{1.0f, 0.85f, 0.76f, 1}, hair{0.35f, 0.2f, 0.15f, 1};
    const Color skirt =
        d.overrideSkirtSkin ? d.overrideSkirtSkin->color : Color(1.0f, 0.44f, 0.66f, 1);
    const Color hem = d.overrideSkirtSkin ? d.overrideSkirtSkin->edgeColor : Color(1, 1, 1, 1);
    // The balloon comes before the body, so that the arm drawn later overlaps the end of its
    // string.
    if (balloon) {
        Fill(
            r,
            [](Vector2 p) {
                return Raster::Segment(p, {98, 44}, {86, 78}, 1.2f);
            },
            Color(0.5f, 0.5f, 0.55f, 1));
        Fill(
            r,
            [](Vector2 p) {
                return Raster::Circle(p, {100, 28}, 17);
            },
            Color(1.0f, 0.35f, 0.45f, 1));
        Fill(
            r,
            [](Vector2 p) {
                return Raster::Circle(p, {94, 22}, 4);
            },
            Color(1, 1, 1, 0.7f));
    }
    if (wings)
        for (float side : {-1.0f, 1.0f})
            Fill(
                r,
                [side](Vector2 p) {
                    const Vector2 q{64 + side * 30, 58};
                    // Shrinking the horizontal offset to 0.75 stretches the circle into an
                    // ellipse, 24 pixels to each side and 18 up and down.
                    const float e = Raster::Circle({(p.x - q.x) * 0.75f + q.x, p.y}, q, 18);
                    return e;
                },
                Color(0.75f, 0.92f, 1.0f, 0.85f));
    // The cape must precede the body, which then leaves just its edges showing.
    if (royal)
        Fill(
            r,
            [](Vector2 p) {
                return Raster::RoundBox(p, {64, 76}, {30, 30}, 12);
            },
            Color(0.62f, 0.12f, 0.28f, 1));
    // Skirt, legs, arms, dress top, head.
    Fill(
        r,
        [](Vector2 p) {
            return std::min(Raster::Segment(p, {56, 96}, {54, 118}, 4),
                            Raster::Segment(p, {72, 96}, {74, 118}, 4));
        },
        skin);
    Fill(
        r,
        [](Vector2 p) {
            return SkirtShape(p, {64, 70}, 15, 36, 30);
        },
        skirt);
    Fill(
        r,
        [](Vector2 p) {
            // The second term is negative below y 96, so the max keeps only the lowest strip of
            // the same skirt, scallops included.
            return std::max(SkirtShape(p, {64, 70}, 15, 36, 30), -(p.y - 96));
        },
        hem);
    Fill(
        r,
        [](Vector2 p) {
            return std::min(Raster::Segment(p, {48, 52}, {38, 76}, 4),
                            Raster::Segment(p, {80, 52}, {90, 76}, 4));
        },
        skin);
    Fill(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 60}, {15, 14}, 7);
        },
        Pattern(d.skinTexture, 0.6f, Color(1, 1, 1, 1)));
    // The head takes three layers: a hair disc, a smaller face that leaves a rim of it, and the
    // fringe.
    Fill(
        r,
        [](Vector2 p) {
            return Raster::Circle(p, {64, 30}, 19);
        },
        hair);
    Fill(
        r,
        [](Vector2 p) {
            return Raster::Circle(p, {64, 34}, 16);
        },
        skin);
    Fill(
        r,
        [](Vector2 p) {
            // The added term grows below y 24 and cuts the circle short: on the centre line the
            // fringe ends at y 30.5 instead of 37, clear of the eyes at 35.
            return Raster::Circle(p, {64, 22}, 15) + std::max(0.0f, p.y - 24);
        },
        hair);
    Fill(
        r,
        [](Vector2 p) {
            return std::min(Raster::Circle(p, {58, 35}, 2.2f), Raster::Circle(p, {70, 35}, 2.2f));
        },
        Color(0.17f, 0.1f, 0.18f, 1));
    Fill(
        r,
        [](Vector2 p) {
            return std::min(Raster::Circle(p, {54, 41}, 3), Raster::Circle(p, {74, 41}, 3));
        },
        Color(1.0f, 0.6f, 0.7f, 0.7f));
    if (d.useHat) {
        const Raster::Paint hat = Pattern(d.skinTexture, 0.6f, Color(1.0f, 0.82f, 0.25f, 1));
        Fill(
            r,
            [](Vector2 p) {
                return Raster::RoundBox(p, {64, 15}, {26, 3}, 3);
            },
            hat);
        Fill(
            r,
            [](Vector2 p) {
                return Raster::RoundBox(p, {64, 8}, {14, 8}, 4);
            },
            hat);
    }
    // Drawn last, so the crown lies over the hat when a design has both. Its outline is notched,
    // which Polygon's crossing test handles.
    if (royal) {
        const std::vector<Vector2> crown{{50, 16}, {50, 2}, {57, 10}, {64, 0},
                                         {71, 10}, {78, 2}, {78, 16}};
        Fill(
            r, [&](Vector2 p) { return Raster::Polygon(p, crown); }, Color(1.0f, 0.8f, 0.2f, 1));
    }
    (void)kPi;
}

}  // namespace UiArt

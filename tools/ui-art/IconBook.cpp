/*
 * Draws the interface icons as layers of simple shapes, each given as a distance function that is
 * negative inside. A painter fills its shapes from back to front, so later ones cover earlier
 * ones, and cuts holes last with Erase. Most icons are white with grey parts, ready to be tinted;
 * the coin brings its own colours. The table at the end pairs each name with its painter.
 */
#include "tools/ui-art/IconBook.h"

#include <algorithm>
#include <cmath>

namespace UiArt {

namespace {
// The shapes use literal coordinates centred on {64, 64}, with y growing downward, so they do not
// follow a change of the cell size.
constexpr int N = IconBook::kCell;
const Color kWhite{1, 1, 1, 1};
const Color kShade{0.82f, 0.82f, 0.86f, 1};  // a darker part of a white icon, once tinted

// Tests the shape over the whole cell. In the distance functions passed here, std::min joins
// shapes and subtracting a number grows a shape by that much, which also rounds its corners.
void All(Raster& r, const Raster::Distance& d, Color c) {
    r.Fill(d, c, 0, 0, N, N);
}

// Goes round in half steps, alternating the outer and inner radius: five points give ten corners
// 36 degrees apart. The quarter turn taken off puts the first point straight up, so a star at {64,
// 68} with radius 58 starts at {64, 10}.
std::vector<Vector2> Star(Vector2 c, float outer, float inner, int points, float turn = 0) {
    std::vector<Vector2> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = turn + float(i) * Engine::Mathf::PI / float(points) - Engine::Mathf::PI / 2;
        const float rr = i % 2 == 0 ? outer : inner;
        v.push_back({c.x + std::cos(a) * rr, c.y + std::sin(a) * rr});
    }
    return v;
}

void Coin(Raster& r) {
    const Vector2 c{64, 64};
    All(
        r, [&](Vector2 p) { return Raster::Circle(p, c, 60); }, Color(0.80f, 0.50f, 0.08f, 1));
    // Smaller than the dark disc and shifted up by 3, so the rim shows 1 wide at the top and 7 at
    // the bottom, which gives the coin its thickness.
    All(
        r,
        [&](Vector2 p) {
            return Raster::Circle(p, c + Vector2{0, -3}, 56);
        },
        Color(1.0f, 0.74f, 0.16f, 1));
    All(
        r,
        [&](Vector2 p) {
            return Raster::Circle(p, c + Vector2{0, -3}, 44);
        },
        Color(1.0f, 0.84f, 0.30f, 1));
    // The gem on its face: a turquoise diamond, as on the track.
    const std::vector<Vector2> gem{{64, 34}, {88, 58}, {64, 92}, {40, 58}};
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, gem); }, Color(0.95f, 0.62f, 0.10f, 1));
    const std::vector<Vector2> face{{64, 42}, {80, 58}, {64, 82}, {48, 58}};
    // Lies inside the darker diamond, which stays visible as an edge around it.
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, face); }, Color(1.0f, 0.95f, 0.70f, 1));
    // Drawn last and partly transparent, so the gold shows through the glint.
    All(
        r,
        [&](Vector2 p) {
            return Raster::Circle(p, {44, 36}, 9);
        },
        Color(1, 1, 1, 0.55f));
}

// The box reaches from 1 to 127. A radius of 40 gives a rounded panel, while 62 leaves hardly any
// straight edge and gives the pill.
void Panel(Raster& r, float radius) {
    All(
        r,
        [&](Vector2 p) {
            return Raster::RoundBox(p, {64, 64}, {63, 63}, radius);
        },
        kWhite);
}

void Blob(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            return Raster::Circle(p, {64, 64}, 62);
        },
        kWhite);  // then faded toward the rim below
    // Not a true distance: it runs from 0.5 at the centre through 0.25 halfway out to -0.5 at the
    // rim, so the whole disc lies within what is normally the thin soft edge of a shape. The clamp
    // holds the value at -0.5 beyond the rim.
    r.Erase(
        [](Vector2 p) {
            const float d = (p - Vector2{64, 64}).Magnitude() / 62.0f;
            // Erase leaves 1 - cover: a soft falloff from the centre out.
            return 0.5f - std::clamp(d * d, 0.0f, 1.0f);
        },
        0, 0, N, N);
}

void Check(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            // Both strokes share the corner {54, 90}, so they join without a gap.
            return std::min(Raster::Segment(p, {30, 66}, {54, 90}, 11),
                            Raster::Segment(p, {54, 90}, {100, 38}, 11));
        },
        kWhite);
}

void Store(Raster& r) {
    // A shopping bag with its handle.
    All(
        r,
        [](Vector2 p) {
            const float ring = Raster::Ring(p, {64, 50}, 22, 10);
            // Keeps only the upper part of the ring; the huge distance counts as far outside. The
            // bag drawn next starts at y 50 and hides the cut ends.
            return p.y < 52 ? ring : 1e9f;
        },
        kWhite);
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 82}, {42, 32}, 12);
        },
        kWhite);
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 60}, {42, 6}, 4);
        },
        kShade);
    All(
        r,
        [](Vector2 p) {
            return std::min(Raster::Circle(p, {48, 68}, 5), Raster::Circle(p, {80, 68}, 5));
        },
        Color(0.6f, 0.6f, 0.66f, 1));
}

void Present(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 86}, {40, 28}, 8);
        },
        kWhite);
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 56}, {50, 12}, 6);
        },
        kWhite);
    All(
        r,
        [](Vector2 p) {
            // The two strips have the same centres and half heights as the box and the lid, so the
            // ribbon runs over both in full. Move them together.
            return std::min(Raster::RoundBox(p, {64, 86}, {8, 28}, 2),
                            Raster::RoundBox(p, {64, 56}, {8, 12}, 2));
        },
        kShade);
    All(
        r,
        [](Vector2 p) {
            return std::min(Raster::Ring(p, {48, 30}, 13, 8), Raster::Ring(p, {80, 30}, 13, 8));
        },
        kWhite);
    // Covers the place between the two loops, so it has to come after them.
    All(
        r,
        [](Vector2 p) {
            return Raster::Circle(p, {64, 40}, 8);
        },
        kShade);
}

void Lock(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            const float ring = Raster::Ring(p, {64, 54}, 24, 12);
            // Below the cut the left leg takes over at x 40, the ring's centre less its radius of
            // 24. The right leg at 88 mirrors it in the next fill, and the body hides both ends.
            return p.y < 58 ? ring : Raster::Segment(p, {40, 54}, {40, 66}, 6);
        },
        kWhite);
    All(
        r,
        [](Vector2 p) {
            return Raster::Segment(p, {88, 54}, {88, 66}, 6);
        },
        kWhite);
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 86}, {38, 28}, 10);
        },
        kWhite);
    // The keyhole is cut after the body is filled, since a later fill would close it again.
    r.Erase(
        [](Vector2 p) {
            return std::min(Raster::Circle(p, {64, 80}, 8),
                            Raster::Segment(p, {64, 82}, {64, 98}, 4));
        },
        0, 0, N, N);
}

void Play(Raster& r) {
    const std::vector<Vector2> t{{46, 32}, {46, 96}, {100, 64}};
    // Growing the triangle by 6 rounds its corners.
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, t) - 6; }, kWhite);
}

void Video(Raster& r) {
    // A film camera: the body with a play mark cut out, the lens on the right.
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {52, 64}, {40, 30}, 12);
        },
        kWhite);
    // The tip touches the body's right edge at 52 + 40 = 92, and the growth of 3 makes the two
    // overlap.
    const std::vector<Vector2> lens{{92, 64}, {120, 42}, {120, 86}};
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, lens) - 3; }, kWhite);
    const std::vector<Vector2> mark{{42, 48}, {42, 80}, {68, 64}};
    r.Erase([&](Vector2 p) { return Raster::Polygon(p, mark) - 2; }, 0, 0, N, N);
}

void Close(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            return std::min(Raster::Segment(p, {38, 38}, {90, 90}, 11),
                            Raster::Segment(p, {90, 38}, {38, 90}, 11));
        },
        kWhite);
}

void StarIcon(Raster& r) {
    const auto v = Star({64, 68}, 58, 25, 5);
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, v) - 3; }, kWhite);
}

void Sparkle(Raster& r) {
    // An inner radius far smaller than the outer one pulls the four points into thin rays.
    const auto big = Star({58, 66}, 50, 12, 4);
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, big) - 2; }, kWhite);
    const auto small = Star({100, 28}, 20, 5, 4);
    All(
        r, [&](Vector2 p) { return Raster::Polygon(p, small) - 1; }, kWhite);
}

void Tap(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            return Raster::Ring(p, {64, 64}, 44, 8);
        },
        Color(1, 1, 1, 0.55f));
    All(
        r,
        [](Vector2 p) {
            return Raster::Circle(p, {64, 64}, 22);
        },
        kWhite);
}

void Skirt(Raster& r) {
    // A bell skirt seen from the front, its hem in scallops: white, to be tinted.
    const std::vector<Vector2> bell{{46, 26}, {82, 26}, {114, 96}, {14, 96}};
    All(
        r,
        [&](Vector2 p) {
            float d = Raster::Polygon(p, bell) - 4;
            // The scallops sit at x 24, 44, 64, 84 and 104. With a radius of 11 and 20 between
            // centres they overlap slightly, so the hem has no gaps.
            for (int i = 0; i < 5; ++i)
                d = std::min(d, Raster::Circle(p, {float(24 + i * 20), 96}, 11));
            return d;
        },
        kWhite);
    // Folds: soft darker lines down the skirt.
    for (float x : {44.0f, 64.0f, 84.0f}) {
        All(
            r,
            [x](Vector2 p) {
                // The top of each fold is drawn in toward the middle to follow the flare: the fold
                // ending at x 44 starts at 64 - 20 * 0.35 = 57.
                return Raster::Segment(p, {64 + (x - 64) * 0.35f, 34}, {x, 94}, 2.5f);
            },
            Color(0.86f, 0.86f, 0.9f, 1));
    }
    All(
        r,
        [](Vector2 p) {
            return Raster::RoundBox(p, {64, 24}, {20, 6}, 3);
        },
        kShade);
}

void Ring(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            return Raster::Ring(p, {64, 64}, 56, 12);
        },
        kWhite);
}

void Heart(Raster& r) {
    All(
        r,
        [](Vector2 p) {
            // Two discs make the lobes and a triangle the point. Its top edge at y 60 runs through
            // both discs, which closes the space between them.
            const float a = Raster::Circle(p, {44, 50}, 26), b = Raster::Circle(p, {84, 50}, 26);
            const std::vector<Vector2> tip{{20, 60}, {108, 60}, {64, 108}};
            return std::min({a, b, Raster::Polygon(p, tip)});
        },
        kWhite);
}

}  // namespace

// Only lists the painters; nothing is drawn until the caller runs one on a raster. Each call
// builds a new list.
std::vector<IconBook::Icon> IconBook::All() {
    const Engine::Vector4 none{0, 0, 0, 0};
    return {
        {"coin", none, Coin},
        {"panel", {44, 44, 44, 44}, [](Raster& r) { Panel(r, 40); }},
        {"circle", none,
         [](Raster& r) {
             // The qualifier is needed: inside this member function a plain All would find
             // IconBook::All instead of the fill helper.
             UiArt::All(
                 r,
                 [](Vector2 p) {
                     return Raster::Circle(p, {64, 64}, 62);
                 },
                 kWhite);
         }},
        {"check", none, Check},
        {"blob", none, Blob},
        {"store", none, Store},
        {"present", none, Present},
        {"lock", none, Lock},
        {"play", none, Play},
        {"video", none, Video},
        {"close", none, Close},
        {"star", none, StarIcon},
        {"sparkle", none, Sparkle},
        {"tap", none, Tap},
        {"skirt", none, Skirt},
        {"ring", none, Ring},
        {"heart", none, Heart},
        {"pill", {62, 62, 62, 62}, [](Raster& r) { Panel(r, 62); }},
    };
}

}  // namespace UiArt

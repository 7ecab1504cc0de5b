/*
 * Offers a pointer test against the user interface and a gradient noise that blends the slopes of
 * the four lattice corners around a point.
 */
#include "game/MiscUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace Game {

bool MiscUtility::IsPointerOverUIObject() {
    const Engine::Vector3 p = Engine::Input::mousePosition();
    return Engine::EventSystem::IsPointerOverGameObject({p.x, p.y});
}

namespace {
// A fixed permutation, so the same coordinates always give the same value.
int Hash(int x, int y) {
    // Unsigned arithmetic wraps by definition, so negative coordinates and overflow are fine; the
    // result is an index from 0 to 7 into the gradient table.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 7u);
}
float Grad(int hash, float x, float y) {
    static constexpr float g[8][2] = {{1, 0},
                                      {-1, 0},
                                      {0, 1},
                                      {0, -1},
                                      {0.7071f, 0.7071f},
                                      {-0.7071f, 0.7071f},
                                      {0.7071f, -0.7071f},
                                      {-0.7071f, -0.7071f}};
    return g[hash][0] * x + g[hash][1] * y;
}
// Runs from 0 to 1 with 0.5 at the middle, and is flat at both ends, so neighbouring cells join
// without a visible crease.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
}  // namespace

float MiscUtility::PerlinNoise(float x, float y) {
    // Floor, not truncation, keeps cells continuous below zero: -0.25 lies in cell -1 at fraction
    // 0.75.
    const int xi = int(std::floor(x)), yi = int(std::floor(y));
    const float xf = x - float(xi), yf = y - float(yi);
    const float u = Fade(xf), v = Fade(yf);
    const float n00 = Grad(Hash(xi, yi), xf, yf);
    const float n10 = Grad(Hash(xi + 1, yi), xf - 1, yf);
    const float n01 = Grad(Hash(xi, yi + 1), xf, yf - 1);
    const float n11 = Grad(Hash(xi + 1, yi + 1), xf - 1, yf - 1);
    const float nx0 = n00 + (n10 - n00) * u;
    const float nx1 = n01 + (n11 - n01) * u;
    const float n = nx0 + (nx1 - nx0) * v;  // about -0.7 to 0.7
    // Lattice points have n = 0 and give 0.5; the clamp catches rounding at the extremes.
    return std::clamp(n * 0.7071f + 0.5f, 0.0f, 1.0f);
}

}  // namespace Game

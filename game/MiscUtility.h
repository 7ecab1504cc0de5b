#pragma once
// Small helpers shared by the game's components.

namespace Game {

class MiscUtility {
public:
    // Whether the pointer (the mouse, which also follows the first touch) is over anything of
    // the user interface that takes pointer events.
    static bool IsPointerOverUIObject();
    // Two-dimensional gradient noise in [0, 1], smooth in both coordinates.
    static float PerlinNoise(float x, float y);
};

}  // namespace Game

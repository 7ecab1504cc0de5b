/*
 * Stores the shared screen size, clamping each dimension separately: (0, 720) becomes (1, 720).
 */
#include "engine/input/Screen.h"

namespace Engine {

void Screen::SetSize(int width, int height) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
}

}  // namespace Engine

/*
 * Stores the surface size; a request for 0 by 300 becomes 1 by 300.
 */
#include "engine/render/Screen.h"

namespace Engine {

void Screen::SetResolution(int width, int height, bool fullScreen) {
    width_ = width < 1 ? 1 : width;
    height_ = height < 1 ? 1 : height;
    fullScreen_ = fullScreen;
}

}  // namespace Engine

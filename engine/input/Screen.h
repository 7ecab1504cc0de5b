#pragma once
// The size of the screen (the window's drawable area, or the headless stand-in) in pixels.

namespace Engine {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    // Sizes below one pixel are taken as one, so divisions by the width stay defined.
    static void SetSize(int width, int height);

private:
    static inline int width_ = 1080;
    static inline int height_ = 1920;
};

}  // namespace Engine

#pragma once
// The size of the drawable surface in pixels. The window sets it on creation and on every
// resize; headless runs keep the portrait default so that layout and camera maths behave as
// they would on the default window.

namespace Engine {

class Screen {
public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    static int width() { return width_; }
    static int height() { return height_; }
    static bool fullScreen() { return fullScreen_; }
    // Sizes below one pixel are clamped to one: a minimised window must not divide by zero.
    static void SetResolution(int width, int height, bool fullScreen = false);
    static void Reset() { SetResolution(kDefaultWidth, kDefaultHeight, false); }

private:
    static inline int width_ = kDefaultWidth;
    static inline int height_ = kDefaultHeight;
    static inline bool fullScreen_ = false;
};

}  // namespace Engine

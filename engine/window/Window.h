#pragma once
// The game's desktop window: SDL2 with an OpenGL 3.3 core context (entry points through
// libepoxy). It is also the input source of the real device: polled once per frame in the
// loop's input phase, it turns SDL's events into the engine's input events, so that a mouse
// drag is the player's touch, exactly as scripted input and the bot make them.
//
// Keys the window handles itself: Escape asks the application to quit, F11 toggles full
// screen, M mutes and unmutes the sound. Closing the window asks the application to quit.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/IInputSource.h"
#include "engine/render/Screen.h"

struct SDL_Window;

namespace Engine {

struct WindowOptions {
    std::string title = "Billow";
    int width = Screen::kDefaultWidth;  // window size in screen points
    int height = Screen::kDefaultHeight;
    bool resizable = true;
    bool fullScreen = false;
    bool vsync = true;
    bool hidden = false;  // tests and benchmarks draw into a window nobody sees
};

class Window final : public IInputSource {
public:
    // Opens the window and makes its GL context current. nullptr, with the reason in `error`,
    // when there is no display or no OpenGL 3.3 core context to be had.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Pumps SDL's queue: quit, keys, resizes, focus and the mouse. Main thread only.
    void Poll(std::vector<InputEvent>& out) override;

    // Shows the back buffer (waits for the display's refresh when vsync is on).
    void SwapBuffers();

    void SetFullScreen(bool on);
    bool fullScreen() const { return fullScreen_; }
    // Whether the display refresh paces SwapBuffers (the driver may refuse).
    bool vsync() const { return vsync_; }
    // Drawable size in pixels (larger than the window size on high-density displays).
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // "OpenGL 3.3 (Core Profile) Mesa …" and the renderer string, for the log.
    const std::string& glDescription() const { return glDescription_; }

private:
    Window() = default;
    void UpdateDrawableSize();
    Vector2 ToPixels(int x, int y) const;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool fullScreen_ = false;
    bool vsync_ = false;
    bool dragging_ = false;  // the left button is down: the mouse is a finger
    Vector2 lastMouse_;
    int pixelWidth_ = 1, pixelHeight_ = 1;
    std::string glDescription_;
};

}  // namespace Engine

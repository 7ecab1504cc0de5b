/*
 * Opens an SDL window with an OpenGL context and turns SDL's event queue into touch and pointer
 * events measured in pixels. Create returns either a finished window or null with its SDL
 * initialisation given back. The drawable size is shared state: it goes to Screen and scales mouse
 * positions, so it is measured again after creation, a full-screen change and a resize. Poll keeps
 * the drag state between calls, so a press in one frame can be moved, ended or cancelled in a
 * later one.
 */
#include "engine/window/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/input/Input.h"

namespace Engine {
namespace {
// The finger a mouse drag plays. Real multi-touch devices are not driven through the window.
constexpr int kMouseFinger = 0;

// SDL numbers the buttons left 1, middle 2, right 3, whereas pointer indices put right at 1 and
// middle at 2. The -1 for other buttons fails both the b == 0 and b > 0 tests in Poll, so they
// produce no event.
int ButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// glGetString returns null on an error, and building a std::string from null is undefined, hence
// the "?".
const char* GlString(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "?";
}
}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& o, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Window> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // SDL counts its initialisations, so each window pairs this with one SDL_QuitSubSystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL could not start its video subsystem: ") + SDL_GetError());

    // When the display cannot be reached SDL falls back to drivers nobody sees (offscreen,
    // dummy): that would be a game running in a window no one can look at. Only a desktop
    // display counts, unless SDL_VIDEODRIVER asks for a particular driver.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // An empty SDL_VIDEODRIVER counts as unset. With it unset an "offscreen" driver is refused;
    // with SDL_VIDEODRIVER=offscreen the same driver is accepted.
    if (!(asked && *asked) &&
        !(driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(std::string("no desktop display could be reached (SDL offered the '") +
                    (driver ? driver : "?") + "' video driver)");
    }

    std::unique_ptr<Window> w(new Window());
    // These attributes must be set before SDL_CreateWindow, because the window's pixel format is
    // chosen from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The renderer draws into its own framebuffer and copies it here: no depth needed.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // A zero or negative size falls back to the default, each dimension on its own.
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width > 0 ? o.width : Screen::kDefaultWidth,
                                  o.height > 0 ? o.height : Screen::kDefaultHeight, flags);
    // The destructor skips SDL_QuitSubSystem while window_ is null, so this path gives the
    // initialisation back itself, after copying SDL's error text. The later failures leave that to
    // the destructor.
    if (!w->window_) {
        std::string why = std::string("SDL could not open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    // epoxy_gl_version encodes 3.3 as 33 and needs a current context, so it follows
    // SDL_GL_MakeCurrent.
    if (epoxy_gl_version() < 33)
        return fail("OpenGL 3.3 is needed, the driver offers " + std::string(GlString(GL_VERSION)));

    // SDL returns 0 on success, also when turning vsync off succeeds; the second test keeps that
    // case from being recorded as vsync on.
    w->vsync_ = SDL_GL_SetSwapInterval(o.vsync ? 1 : 0) == 0 && o.vsync;
    w->fullScreen_ = o.fullScreen;
    w->glDescription_ =
        std::string("OpenGL ") + GlString(GL_VERSION) + " on " + GlString(GL_RENDERER);
    // Passes fullScreen_ on to Screen, so it has to come after that field is set.
    w->UpdateDrawableSize();
    return w;
}

// The context goes before the window it was made for, and the video subsystem last. A non-null
// window_ also means that this object still owes SDL one SDL_QuitSubSystem.
Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// Sizes are kept at 1 or more, so a drawable reported as 0 by 0 reaches Screen as 1 by 1.
void Window::UpdateDrawableSize() {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    pixelWidth_ = w > 0 ? w : 1;
    pixelHeight_ = h > 0 ? h : 1;
    Screen::SetResolution(pixelWidth_, pixelHeight_, fullScreen_);
}

// The added 0.5 aims at the middle of a window point. With an 800x600 window and a 1600x1200
// drawable both scales are 2: point (0, 0) becomes (1, 1199) and point (799, 599) becomes (1599,
// 1).
Vector2 Window::ToPixels(int x, int y) const {
    // SDL gives window points from the top left; the engine wants pixels from the bottom left.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = ww > 0 ? float(pixelWidth_) / float(ww) : 1.0f;
    float sy = wh > 0 ? float(pixelHeight_) / float(wh) : 1.0f;
    return {(float(x) + 0.5f) * sx, float(pixelHeight_) - (float(y) + 0.5f) * sy};
}

// On failure the recorded mode and size stay as they were. On success the size is measured at
// once, but no ScreenResize is queued here; that comes from the size event in Poll.
void Window::SetFullScreen(bool on) {
    if (on == fullScreen_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Console::LogWarning(std::string("Full screen could not be changed: ") + SDL_GetError());
        return;
    }
    fullScreen_ = on;
    UpdateDrawableSize();
}

void Window::SwapBuffers() {
    SDL_GL_SwapWindow(window_);
}

// Appends to `out` in the order SDL delivers and never clears it. Quit, focus and pause calls take
// effect immediately, while input waits in `out` for the caller.
void Window::Poll(std::vector<InputEvent>& out) {
    // Without touch simulation the mouse has to be reported as a mouse as well.
    const bool mouseToo = !Input::simulateMouseWithTouches();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                EngineLoop::RequestQuit();
                break;
            case SDL_KEYDOWN:
                // Key repeats are dropped, otherwise holding F11 or M would keep toggling.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE) EngineLoop::RequestQuit();
                if (e.key.keysym.sym == SDLK_F11) SetFullScreen(!fullScreen_);
                if (e.key.keysym.sym == SDLK_m) Audio::ToggleMute();
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED: {
                        // Measured before the event is built, so ScreenResize carries the new size
                        // and later mouse positions in this batch are scaled by it.
                        UpdateDrawableSize();
                        out.emplace_back(ScreenResize{pixelWidth_, pixelHeight_});
                        break;
                    }
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        EngineLoop::SendApplicationFocus(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        // The focus event has no position, so the last known one is used. Clearing
                        // dragging_ also makes a late button release be ignored below.
                        if (dragging_) {
                            // A finger that leaves with the focus is cancelled, not lifted.
                            dragging_ = false;
                            SDL_CaptureMouse(SDL_FALSE);
                            Vector2 p = lastMouse_;
                            out.emplace_back(TouchEvent{kMouseFinger, TouchPhase::Canceled, p});
                            if (mouseToo) out.emplace_back(PointerUp{0, p});
                        }
                        EngineLoop::SendApplicationFocus(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        EngineLoop::SendApplicationPause(true);
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                        EngineLoop::SendApplicationPause(false);
                        break;
                    default:
                        break;
                }
                break;
            case SDL_MOUSEBUTTONDOWN: {
                int b = ButtonIndex(e.button.button);
                Vector2 p = lastMouse_ = ToPixels(e.button.x, e.button.y);
                if (b == 0) {
                    // A second left press during a drag is ignored, so one finger cannot begin
                    // twice.
                    if (dragging_) break;
                    dragging_ = true;
                    // Keep getting the release when the drag leaves the window.
                    SDL_CaptureMouse(SDL_TRUE);
                    out.emplace_back(TouchEvent{kMouseFinger, TouchPhase::Began, p});
                    if (mouseToo) out.emplace_back(PointerDown{0, p});
                } else if (b > 0) {
                    out.emplace_back(PointerDown{b, p});
                }
                break;
            }
            case SDL_MOUSEBUTTONUP: {
                int b = ButtonIndex(e.button.button);
                Vector2 p = lastMouse_ = ToPixels(e.button.x, e.button.y);
                if (b == 0) {
                    // A release without a recorded press, such as one after the drag was
                    // cancelled, must not end the finger again.
                    if (!dragging_) break;
                    dragging_ = false;
                    SDL_CaptureMouse(SDL_FALSE);
                    out.emplace_back(TouchEvent{kMouseFinger, TouchPhase::Ended, p});
                    if (mouseToo) out.emplace_back(PointerUp{0, p});
                } else if (b > 0) {
                    out.emplace_back(PointerUp{b, p});
                }
                break;
            }
            case SDL_MOUSEMOTION: {
                Vector2 p = lastMouse_ = ToPixels(e.motion.x, e.motion.y);
                // With touch simulation on, a drag yields only the touch move. Without a drag the
                // pointer move is reported in either mode.
                if (dragging_) {
                    out.emplace_back(TouchEvent{kMouseFinger, TouchPhase::Moved, p});
                    if (mouseToo) out.emplace_back(PointerMove{p});
                } else {
                    out.emplace_back(PointerMove{p});
                }
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace Engine

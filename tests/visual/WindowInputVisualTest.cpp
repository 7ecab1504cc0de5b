// The window as the input device: SDL's mouse events become the player's touch (and, through
// touch simulation, mouse button 0) in engine pixels from the bottom left; Escape and closing
// the window ask the application to quit. Events are pushed into SDL's queue, so the window's
// own translation runs exactly as it does for a person at the mouse.

#include <SDL.h>

#include "VisualFixture.h"
#include "engine/input/Input.h"

using namespace Engine;

namespace {

// Base class of the tests below. A test queues SDL events and then runs a frame, because the
// engine's input changes only when a frame takes the events in.
class WindowInputVisualTest : public VisualTest::VisualFixture {
protected:
    void SetUp() override {
        VisualFixture::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone, so this one must stop by
        // itself; without a display window() holds null.
        if (IsSkipped()) return;
        // The window is shared by the suite, so events left from its creation or from an earlier
        // test could otherwise land in this test's first frame.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Input::AddSource(window().get());
    }
    void TearDown() override {
        if (!IsSkipped()) Input::RemoveSource(window().get());
        VisualFixture::TearDown();
    }
    // Queues one event in SDL's own coordinates, counted from the top left. It runs no frame, so a
    // test can put several events into the same one.
    static void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            // SDL_Event is a union: motion and button overlap, so only the member that fits the
            // type may be filled.
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Window points (top left) to engine pixels (bottom left); Xvfb has one pixel a point.
    static Vector2 Px(int x, int y) { return {x + 0.5f, float(VisualTest::kHeight) - (y + 0.5f)}; }
};

TEST_F(WindowInputVisualTest, LeftButtonDragIsATouchAndMouseButtonZero) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    EngineLoop::RunFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // Window point (100, 200) is engine pixel (100.5, 439.5), since 640 - 200.5 = 439.5.
    EXPECT_EQ(Input::GetTouch(0).position, Px(100, 200));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));

    Mouse(SDL_MOUSEMOTION, 160, 180);
    EngineLoop::RunFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Px(160, 180));
    // From (100.5, 439.5) to (160.5, 459.5) is a delta of (60, 20): moving up in the window lowers
    // SDL's y but raises the engine's.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Px(160, 180) - Px(100, 200));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition().x, Px(160, 180).x);

    EngineLoop::RunFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary) << "held without moving";

    // The release comes at another point than the last move, so the final position has to be read
    // from the button event itself.
    Mouse(SDL_MOUSEBUTTONUP, 170, 150);
    EngineLoop::RunFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, Px(170, 150));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));

    // Ended lasts for one frame; the next one has no touch at all.
    EngineLoop::RunFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(WindowInputVisualTest, MovesWithoutAButtonAndOtherButtonsAreNoTouch) {
    Mouse(SDL_MOUSEMOTION, 30, 40);
    Mouse(SDL_MOUSEBUTTONDOWN, 30, 40, SDL_BUTTON_RIGHT);
    EngineLoop::RunFrame();
    EXPECT_EQ(Input::touchCount(), 0);
    // SDL numbers the right button 3, while the engine calls it button 1.
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition().y, Px(30, 40).y);
    Mouse(SDL_MOUSEBUTTONUP, 30, 40, SDL_BUTTON_RIGHT);
    EngineLoop::RunFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
}

TEST_F(WindowInputVisualTest, EscapeAndClosingTheWindowAskToQuit) {
    struct Case {
        const char* what;
        SDL_Event event;
    };
    SDL_Event escape{};
    escape.type = SDL_KEYDOWN;
    escape.key.keysym.sym = SDLK_ESCAPE;
    escape.key.state = SDL_PRESSED;
    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_Event other{};
    other.type = SDL_KEYDOWN;
    other.key.keysym.sym = SDLK_SPACE;
    other.key.state = SDL_PRESSED;
    for (auto [what, event] : {Case{"Escape", escape}, Case{"close", close}}) {
        SCOPED_TRACE(what);
        // Clears the quit request of the case before; without it the second case would fail its
        // check on the space key.
        EngineLoop::Reset();
        SDL_PushEvent(&other);
        EngineLoop::RunFrame();
        EXPECT_FALSE(EngineLoop::quitRequested()) << "another key";
        SDL_PushEvent(&event);
        EngineLoop::RunFrame();
        EXPECT_TRUE(EngineLoop::quitRequested());
    }
}

}  // namespace

namespace {

TEST_F(WindowInputVisualTest, F11TogglesFullScreen) {
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    f11.key.state = SDL_PRESSED;
    // The three presses leave the window as they found it, which matters because the suite shares
    // it.
    ASSERT_FALSE(window()->fullScreen());
    SDL_PushEvent(&f11);
    EngineLoop::RunFrame();
    EXPECT_TRUE(window()->fullScreen());
    EXPECT_TRUE(Screen::fullScreen());
    f11.key.repeat = 1;  // a held key does not toggle again
    SDL_PushEvent(&f11);
    EngineLoop::RunFrame();
    EXPECT_TRUE(window()->fullScreen());
    // The same event counts as a fresh press once the repeat mark is gone.
    f11.key.repeat = 0;
    SDL_PushEvent(&f11);
    EngineLoop::RunFrame();
    EXPECT_FALSE(window()->fullScreen());
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_EQ(Screen::width(), window()->pixelWidth());
}

}  // namespace

/*
 * Drives the static Input state with pushed events and a timed source, and checks what a game
 * would read in each frame. Events are queued by Push and take effect when the next frame starts,
 * so the tests alternate between pushing, running a frame and reading. They cover mouse buttons,
 * touch phases, touches that simulate the mouse, and the screen size. Input and Screen are shared
 * state, which the fixture sets up again for each test.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/input/TimedInputSource.h"
#include "engine/render/Screen.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class InputTests : public BillowTest::EngineFixture {
protected:
    // Frames are 0.1 s apart, which the timed drag test relies on for its due times.
    InputTests() : EngineFixture(0.1) {}
    void SetUp() override {
        EngineFixture::SetUp();
        Input::Install();
        // Set for each test because one of them switches it off and the setting is static.
        Input::SetSimulateMouseWithTouches(true);
        Frame();
    }
    void TearDown() override {
        EngineFixture::TearDown();
        // The screen size is static as well; without this the size set by one test would reach the
        // next.
        Screen::Reset();
    }
    void Frame() { RunFrames(1); }
};

// One frame's view of a button. Left() fills it by position, so the order of the fields matters.
struct Pointer {
    bool down, held, up;
};
Pointer Left() {
    return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)};
}

TEST_F(InputTests, MouseButtonDownHeldAndUpFollowTheFrames) {
    Input::Push(PointerDown{0, {100, 200}});
    EXPECT_FALSE(Input::GetMouseButton(0));  // nothing changes before the frame starts
    Frame();
    EXPECT_TRUE(Left().down && Left().held && !Left().up);
    EXPECT_EQ(Input::mousePosition(), Vector3(100, 200, 0));
    Input::Push(PointerMove{{150, 200}});
    Frame();
    EXPECT_TRUE(!Left().down && Left().held && !Left().up);
    EXPECT_EQ(Input::mousePosition().x, 150.0f);
    Input::Push(PointerUp{0, {160, 200}});
    Frame();
    EXPECT_TRUE(!Left().down && !Left().held && Left().up);
    Frame();
    EXPECT_TRUE(!Left().down && !Left().held && !Left().up);
    EXPECT_FALSE(Input::GetMouseButtonDown(7));  // no such button, no crash
}

TEST_F(InputTests, APressAndReleaseInOneFrameStillShowsTheDown) {
    Input::Push(PointerDown{0, {10, 10}});
    Input::Push(PointerUp{0, {10, 10}});
    Frame();
    // Held tells the state at the end of the frame, so it is already false, while down and up both
    // report what happened during it.
    EXPECT_TRUE(Left().down && !Left().held && Left().up);
}

TEST_F(InputTests, TouchPhasesWithPositionsAndDeltas) {
    // One frame: the events pushed before it and the touch expected after it. Rows build on each
    // other, since the finger's state carries over.
    struct Step {
        std::vector<InputEvent> events;
        int count;
        TouchPhase phase;
        Vector2 position, delta;
    };
    // The delta covers the whole frame, not the last event: from (100, 100) through (130, 90) to
    // (140, 100) gives (40, 0). An ended touch still shows for its frame, here with 150 - 140 =
    // 10, and is gone in the next.
    const std::vector<Step> steps = {
        {{TouchEvent{5, TouchPhase::Began, {100, 100}}}, 1, TouchPhase::Began, {100, 100}, {}},
        {{TouchEvent{5, TouchPhase::Moved, {130, 90}},
          TouchEvent{5, TouchPhase::Moved, {140, 100}}},
         1,
         TouchPhase::Moved,
         {140, 100},
         {40, 0}},
        {{}, 1, TouchPhase::Stationary, {140, 100}, {}},
        {{TouchEvent{5, TouchPhase::Ended, {150, 100}}}, 1, TouchPhase::Ended, {150, 100}, {10, 0}},
        {{}, 0, TouchPhase::Began, {}, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        for (auto& e : steps[i].events) Input::Push(e);
        Frame();
        ASSERT_EQ(Input::touchCount(), steps[i].count);
        // With no touch there is nothing to read; the phase in that row is only a filler.
        if (steps[i].count == 0) continue;
        Touch t = Input::GetTouch(0);
        EXPECT_EQ(t.fingerId, 5);
        EXPECT_EQ(t.phase, steps[i].phase);
        EXPECT_EQ(t.position, steps[i].position);
        EXPECT_EQ(t.deltaPosition, steps[i].delta);
    }
    EXPECT_EQ(Input::GetTouch(3).fingerId, 0);  // out of range: a default touch
}

// A touch carries a single phase per frame, so the end is held back to the next frame, even though
// no new event arrives then. The simulated mouse release moves with it.
TEST_F(InputTests, ATapInsideOneFrameIsSeenAsBeganThenEnded) {
    Input::Push(TouchEvent{1, TouchPhase::Began, {50, 60}});
    Input::Push(TouchEvent{1, TouchPhase::Ended, {50, 60}});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));  // the first touch drives the mouse
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTests, OnlyTheFirstTouchDrivesTheMouseAndCancelReleasesIt) {
    Input::Push(TouchEvent{1, TouchPhase::Began, {10, 10}});
    Frame();
    Input::Push(TouchEvent{2, TouchPhase::Began, {500, 500}});
    Input::Push(TouchEvent{2, TouchPhase::Moved, {600, 500}});
    Frame();
    EXPECT_EQ(Input::touchCount(), 2);
    // Finger 2 moved to 600, but the mouse stays at 10, where finger 1 is.
    EXPECT_EQ(Input::mousePosition().x, 10.0f);
    Input::Push(TouchEvent{1, TouchPhase::Canceled, {20, 10}});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    // A canceled touch releases the simulated button just as an ended one would, so the button
    // can't stay held.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Input::SetSimulateMouseWithTouches(false);
    Input::Push(TouchEvent{3, TouchPhase::Began, {1, 1}});
    Frame();
    EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(InputTests, ATimedSourcePlaysADragOnTheFramesItIsDue) {
    TimedInputSource script;
    // Starts at 0.25 s and lasts 0.4 s in 4 steps, so moves fall due at 0.35, 0.45, 0.55 and 0.65
    // s, each 540 / 4 = 135 further.
    script.Drag(0.25, {0, 100}, {540, 100}, 0.4, 4);
    Input::AddSource(&script);
    std::vector<float> xs;
    std::vector<bool> held;
    for (int i = 0; i < 10; ++i) {
        Frame();
        xs.push_back(Input::mousePosition().x);
        held.push_back(Input::GetMouseButton(0));
    }
    // The source is a local registered by address, so it must be taken out before the test
    // returns.
    Input::RemoveSource(&script);
    EXPECT_TRUE(script.finished());
    // Polls at 0, 0.1, 0.2 (nothing due), 0.3 (the press), 0.4 (the move due at 0.35), ...
    // 0.7 (the last move and the release, due at 0.65).
    EXPECT_EQ(held, (std::vector<bool>{false, false, false, true, true, true, true, false, false,
                                       false}));
    // The press happens at the start point; the first step, one poll later, brings 135.
    EXPECT_EQ(xs[3], 0.0f);
    EXPECT_EQ(xs[4], 135.0f);
    EXPECT_EQ(xs.back(), 540.0f);
}

TEST_F(InputTests, ScreenSizeComesFromTheSourceAndStaysPositive) {
    Input::Push(ScreenResize{720, 1280});
    Frame();
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    // Zero and negative sizes are both raised to 1, so a division by width or height stays
    // defined.
    Screen::SetResolution(0, -5);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
}

}  // namespace

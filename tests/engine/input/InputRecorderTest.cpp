#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "support/EngineFixture.h"
#include "support/Process.h"

using namespace Engine;

namespace {

// What the game can read of the input in one frame, for the left button and the first finger.
struct Seen {
    Vector3 mouse;
    bool held, down, up;
    bool touching;
    Vector2 touch;
    TouchPhase phase;
    bool operator==(const Seen&) const = default;
};

class InputRecorderTest : public BillowTest::EngineFixture {
protected:
    std::vector<Seen> Watch(int frames) {
        std::vector<Seen> seen;
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            Seen s{Input::mousePosition(),
                   Input::GetMouseButton(0),
                   Input::GetMouseButtonDown(0),
                   Input::GetMouseButtonUp(0),
                   false,
                   {},
                   TouchPhase::Began};
            for (const Touch& t : Input::touches())
                if (t.fingerId == 0) s = {s.mouse, s.held, s.down, s.up, true, t.position, t.phase};
            seen.push_back(s);
        }
        return seen;
    }
};

// A session recorded and played back gives the game the same input, frame for frame: mouse
// drags with several moves in a frame, a finger's drag, a tap in the frame it began. What the
// format cannot hold (another button, another finger, a resize) is left out and counted.
TEST_F(InputRecorderTest, ARecordingPlayedBackGivesTheSameInputFrameForFrame) {
    TimedInputSource session;
    session.At(0.05, PointerMove{{10, 10}});
    session.At(0.05, PointerMove{{20, 12}});
    session.Drag(0.1, {100, 300}, {300, 320}, 0.2, 30);  // more moves than frames
    session.Drag(0.4, {50, 60}, {80, 90}, 0.1, 4, /*asTouch=*/true);
    session.Tap(0.6, {270, 480}, /*asTouch=*/true);
    session.At(0.65, TouchEvent{0, TouchPhase::Began, {30, 30}});
    session.At(0.7, TouchEvent{1, TouchPhase::Began, {7, 7}});  // finger 0 drives the mouse
    session.At(0.72, TouchEvent{0, TouchPhase::Ended, {30, 30}});
    session.At(0.75, PointerDown{1, {5, 5}});
    session.At(0.76, PointerUp{1, {6, 6}});
    session.At(0.77, ScreenResize{600, 1000});
    session.Tap(0.8, {200, 200});

    const std::string file = BillowTest::MakeTempDir("billow-record-") + "/session.json";
    InputRecorder recorder;
    std::string why;
    ASSERT_TRUE(recorder.Start(file, &why)) << why;
    Input::AddSource(&session);
    const std::vector<Seen> live = Watch(60);
    Input::RemoveSource(&session);
    ASSERT_TRUE(recorder.Finish(&why)) << why;
    EXPECT_EQ(recorder.leftOut(), 4u);

    EngineLoop::Reset();
    clock.Set(0);
    auto replay = InputScript::Load(file);
    Input::AddSource(replay.get());
    const std::vector<Seen> played = Watch(60);
    Input::RemoveSource(replay.get());
    EXPECT_TRUE(replay->finished());
    ASSERT_EQ(played.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) EXPECT_TRUE(played[i] == live[i]) << "frame " << i;
}

TEST_F(InputRecorderTest, AFileThatCannotBeWrittenIsKnownBeforeTheSession) {
    InputRecorder recorder;
    std::string why;
    EXPECT_FALSE(recorder.Start("/proc/no/such/folder/session.json", &why));
    EXPECT_FALSE(why.empty());
}

}  // namespace

/*
 * Parses input scripts from JSON text and checks both the events they produce and the errors they
 * raise. A parsed script is a timed source: polling it hands out the events that have come due,
 * and running a frame moves the time on by 1/60 s. The first test steps a script through one
 * second and looks at individual polls. The second feeds in faulty texts, expecting a ContentError
 * that tells where and why.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ContentError.h"
#include "engine/input/InputScript.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class InputScriptTest : public BillowTest::EngineFixture {
protected:
    // Events the source hands out by each of `frames` frames of 1/60 s, one list per poll.
    std::vector<std::vector<InputEvent>> Play(TimedInputSource& source, int frames) {
        std::vector<std::vector<InputEvent>> polls;
        // Polls before running each frame, so list i holds what came due by i / 60 s and list 0
        // belongs to time 0. The inclusive bound gives one list more than there are frames: 61 for
        // 60 frames, the last at 1 s.
        for (int i = 0; i <= frames; ++i) {
            polls.emplace_back();
            source.Poll(polls.back());
            RunFrames(1);
        }
        return polls;
    }
};

TEST_F(InputScriptTest, ActionsBecomeTimedPointerAndTouchEvents) {
    // The tap at 0.5 s stands before the drag at 0.0 s, so events need not be listed in time
    // order.
    auto source = InputScript::Parse("play.json", R"({"events": [
        {"at": 0.5, "tap": [270, 480]},
        {"at": 0.0, "drag": {"from": [100, 300], "to": [200, 300], "duration": 0.25, "steps": 2},
         "touch": true},
        {"at": 0.75, "down": [10, 20]}, {"at": 0.8, "up": [12, 20]}
    ]})");
    auto polls = Play(*source, 60);
    // The first poll is time 0: the drag's first finger contact.
    ASSERT_EQ(polls[0].size(), 1u);
    // get_if gives null when the event is of another kind, so the assert that follows reports it
    // before the pointer is used.
    auto* began = std::get_if<TouchEvent>(&polls[0][0]);
    ASSERT_TRUE(began);
    EXPECT_EQ(began->phase, TouchPhase::Began);
    EXPECT_EQ(began->position, Vector2(100, 300));

    // Half way (0.125 s, the 8th frame) the finger is at 150; at 0.25 s it moves to 200 and
    // lifts there.
    auto* mid = std::get_if<TouchEvent>(&polls[8].at(0));
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->phase, TouchPhase::Moved);
    EXPECT_EQ(mid->position, Vector2(150, 300));
    ASSERT_EQ(polls[15].size(), 2u);
    EXPECT_EQ(std::get<TouchEvent>(polls[15][1]).phase, TouchPhase::Ended);

    // The tap at 0.5 s is a move, press and release of the left button in one poll.
    ASSERT_EQ(polls[30].size(), 3u);
    EXPECT_TRUE(std::holds_alternative<PointerMove>(polls[30][0]));
    EXPECT_TRUE(std::holds_alternative<PointerDown>(polls[30][1]));
    EXPECT_TRUE(std::holds_alternative<PointerUp>(polls[30][2]));
    // 0.75 s is poll 45. A press comes with a move ahead of it, hence index 1, while the release
    // at 0.8 s (poll 48) comes first in its list.
    EXPECT_EQ(std::get<PointerDown>(polls[45].at(1)).position, Vector2(10, 20));
    EXPECT_EQ(std::get<PointerUp>(polls[48].at(0)).position, Vector2(12, 20));
    EXPECT_TRUE(source->finished());
}

TEST_F(InputScriptTest, MalformedScriptsNameThePlaceAndReason) {
    struct Case {
        const char* text;
        const char* place;
        const char* reason;
    };
    // Text that isn't valid JSON is located by line and column, a wrong structure by its path in
    // the document. In the second case 1e999 is too large for a double, and column 13 is that
    // number's last character.
    const Case cases[] = {
        {R"({"events": [ {"at": 1, "tap": [1, 2]},, ]})", "line 1", "invalid JSON"},
        {"{\"events\": [\n {\"at\": 1e999, \"tap\": [1, 2]} ]}", "line 2, column 13",
         "number overflow"},
        {R"({"event": []})", "/event", "event"},
        {R"({"events": [ {"tap": [1, 2]} ]})", "/events/0", "\"at\""},
        {R"({"events": [ {"at": -1, "tap": [1, 2]} ]})", "/events/0/at", "0 or more"},
        {R"({"events": [ {"at": 1} ]})", "/events/0", "no action"},
        {R"({"events": [ {"at": 1, "tap": [1, 2], "up": [1, 2]} ]})", "/events/0", "one action"},
        {R"({"events": [ {"at": 1, "tap": [1]} ]})", "/events/0/tap", "[x, y]"},
        {R"({"events": [ {"at": 1, "drag": {"from": [0, 0], "to": [1, 1]}} ]})", "/events/0/drag",
         "duration"},
        {R"({"events": [ {"at": 1, "drag": {"from": [0, 0], "to": [1, 1], "duration": 0}} ]})",
         "/events/0/drag/duration", "above 0"},
        {R"({"events": [ {"at": 1, "drag": {"from": [0, 0], "to": [1, 1], "duration": 1,
             "steps": 0}} ]})",
         "/events/0/drag/steps", "from 1"},
        {R"({"events": [ {"at": 1, "tap": [1, 2], "touch": "yes"} ]})", "/events/0/touch",
         "boolean"},
    };
    for (const Case& c : cases) {
        try {
            InputScript::Parse("play.json", c.text);
            // Unlike FAIL, this doesn't leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file(), "play.json");
            const std::string what = e.what();
            EXPECT_NE(what.find(c.place), std::string::npos) << c.text << " -> " << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << c.text << " -> " << what;
        }
    }
    // A file that can't be opened is reported with the same exception type as a malformed one.
    EXPECT_THROW(InputScript::Load("/nonexistent/play.json"), ContentError);
}

}  // namespace

#pragma once
// Timed taps and drags read from a file (`billow --script FILE`): a tester's or a scenario
// test's way to play through the same input path the window uses.
//
//     {
//       "events": [
//         { "at": 0.5, "tap": [270, 480] },
//         { "at": 1.0, "drag": { "from": [270, 300], "to": [420, 300], "duration": 0.6,
//                                 "steps": 12 } },
//         { "at": 2.0, "down": [270, 300] }, { "at": 2.4, "move": [200, 300] },
//         { "at": 2.5, "up": [200, 300] },
//         { "at": 3.0, "tap": [100, 100], "touch": true }
//       ]
//     }
//
// "at" is seconds of unscaled time from the first frame (simulated time under --speed max, so
// runs repeat). Positions are screen pixels from the bottom-left corner. "touch": true sends a
// finger instead of the mouse's left button. Anything else is a ContentError naming the file,
// the place in it and the reason.

#include <memory>
#include <string>
#include <string_view>

#include "engine/input/TimedInputSource.h"

namespace Engine {

class InputScript {
public:
    // Parses script text; `file` names it in errors.
    static std::unique_ptr<TimedInputSource> Parse(const std::string& file, std::string_view text);
    // Reads and parses a script file.
    static std::unique_ptr<TimedInputSource> Load(const std::string& path);
};

}  // namespace Engine

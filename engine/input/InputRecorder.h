#pragma once
// Writes the input of a session in the --script format (engine/input/InputScript.h): what the
// window, the bot or a script put in, at the time of the frame that took it. Played back with
// `--script` on the same seed and options, the file repeats the session when both ran on the
// same steps (a recording session runs on fixed 1/60 s steps, as --speed max does).
//
//     InputRecorder recorder;
//     if (!recorder.Start("session.json", &why)) Fail(why);
//     ... the session ...
//     recorder.Finish(&why);
//
// The format holds the left mouse button and the first finger; other buttons (only where they
// put the pointer is kept) and fingers and window resizes are left out (counted in leftOut()). Moves within one frame are kept as the
// last of them, which leaves the input state of that frame as it was.

#include <cstddef>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/InputEvent.h"

namespace Engine {

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Writes an empty script to `path` (so a file that cannot be written is known before the
    // session) and starts taking the input's events. False, with the reason, when it cannot.
    bool Start(const std::string& path, std::string* error);
    // Stops taking events and writes what was recorded (the file is replaced whole). False,
    // with the reason, when it cannot be written.
    bool Finish(std::string* error);

    // Takes one frame's events; the first call sets the time origin. Start installs this as
    // the input's observer; tests may call it directly.
    void Observe(std::span<const InputEvent> events, double unscaledTime);
    // The script so far.
    nlohmann::json Script() const;
    size_t recorded() const { return events_.size(); }
    size_t leftOut() const { return leftOut_; }

private:
    void Add(double at, const char* action, Vector2 position, bool touch);

    std::string path_;
    bool observing_ = false;
    double origin_ = -1.0;
    nlohmann::json events_ = nlohmann::json::array();
    size_t leftOut_ = 0;
};

}  // namespace Engine

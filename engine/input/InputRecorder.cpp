/*
 * Turns the events of each frame into timed JSON actions and saves them as a script that
 * InputScript can parse. Start writes an empty script, then registers an observer that passes each
 * frame's events to Observe; Observe picks the action for an event and Add stores it in events_.
 * Finish unregisters the observer and writes the file again with what events_ holds. The observer
 * keeps a pointer to the recorder, so it must be removed before the recorder goes away.
 */
#include "engine/input/InputRecorder.h"

#include <type_traits>
#include <variant>

#include "engine/core/ContentError.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"

namespace Engine {
namespace {
bool Write(const std::string& path, const nlohmann::json& script, std::string* error) {
    try {
        // One event a line: a recording stays readable and diffs well.
        std::string text = "{\"events\": [";
        const auto& events = script["events"];
        for (size_t i = 0; i < events.size(); ++i)
            text += (i ? ",\n  " : "\n  ") + events[i].dump();
        text += events.empty() ? "]}\n" : "\n]}\n";
        AssetDatabase::WriteTextAtomically(path, text);
        return true;
    } catch (const ContentError& e) {
        if (error) *error = e.what();
        return false;
    }
}
}  // namespace

// Only unregisters: without a call to Finish, the file keeps the empty script that Start wrote.
InputRecorder::~InputRecorder() {
    if (observing_) Input::SetObserver({});
}

bool InputRecorder::Start(const std::string& path, std::string* error) {
    if (!Write(path, {{"events", nlohmann::json::array()}}, error)) return false;
    path_ = path;
    observing_ = true;
    Input::SetObserver(
        [this](std::span<const InputEvent> events) { Observe(events, Time::unscaledTime()); });
    return true;
}

bool InputRecorder::Finish(std::string* error) {
    if (observing_) Input::SetObserver({});
    observing_ = false;
    // An empty path_ means that no Start has succeeded; there is nothing to write, and that counts
    // as success.
    return path_.empty() || Write(path_, Script(), error);
}

void InputRecorder::Add(double at, const char* action, Vector2 p, bool touch) {
    nlohmann::json e = {{"at", at}, {action, {p.x, p.y}}};
    if (touch) e["touch"] = true;
    // Moves in one frame end where the last one ends: only that one is kept.
    if (std::string_view(action) == "move" && !events_.empty()) {
        nlohmann::json& last = events_.back();
        // Events of one Observe call share the same time, so an exact comparison is enough to tell
        // the frame. Only the last entry is looked at: move, down, move in one frame keeps both
        // moves, and a finger's move does not replace the mouse's.
        if (last["at"] == at && last.contains("move") && last.value("touch", false) == touch) {
            last = std::move(e);
            return;
        }
    }
    events_.push_back(std::move(e));
}

void InputRecorder::Observe(std::span<const InputEvent> events, double unscaledTime) {
    // The first call sets time 0 even when it brings no events: with a first call at 12.0, a press
    // at 12.5 is stored at 0.5.
    if (origin_ < 0.0) origin_ = unscaledTime;
    const double at = unscaledTime - origin_;
    for (const InputEvent& event : events) {
        std::visit(
            [&](const auto& e) {
                using T = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<T, PointerMove>) {
                    Add(at, "move", e.position, false);
                } else if constexpr (std::is_same_v<T, PointerDown> ||
                                     std::is_same_v<T, PointerUp>) {
                    if (e.button != 0) {
                        // Its press is left out; where it put the pointer is kept.
                        ++leftOut_;
                        Add(at, "move", e.position, false);
                        return;
                    }
                    Add(at, std::is_same_v<T, PointerDown> ? "down" : "up", e.position, false);
                } else if constexpr (std::is_same_v<T, TouchEvent>) {
                    if (e.fingerId != 0 || e.phase == TouchPhase::Stationary) {
                        ++leftOut_;
                        return;
                    }
                    // Canceled is stored as "up" too, so playback ends that touch with Ended.
                    const char* action = e.phase == TouchPhase::Began   ? "down"
                                         : e.phase == TouchPhase::Moved ? "move"
                                                                        : "up";
                    Add(at, action, e.position, true);
                } else {
                    ++leftOut_;  // a window resize
                }
            },
            event);
    }
}

nlohmann::json InputRecorder::Script() const {
    return {{"events", events_}};
}

}  // namespace Engine

/*
 * Collects input events and turns them into mouse and touch state that stays fixed between two
 * frame starts. Events come from Push, which queues them, and from registered sources, which
 * BeginFrame polls. BeginFrame first clears what lasted one frame, then applies touch ends held
 * over from the last frame, queued events and polled events, in that order. The static Input
 * functions read and change the one InputSystem behind Sys, which is created on first use.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>

#include "engine/core/EngineLoop.h"
#include "engine/core/EngineSystem.h"
#include "engine/render/Screen.h"

namespace Engine {
namespace {

constexpr int kButtons = 3;

// The down and up flags last one frame, while held lasts from press to release. A press and a
// release in the same frame leave held false with both down and up true.
struct InputState {
    std::array<bool, kButtons> held{}, down{}, up{};
    Vector2 mouse;
    std::vector<Touch> touches;
    std::vector<TouchEvent> deferred;  // ends of touches that began in the same frame
    int mouseFinger = -1;              // the touch that drives the mouse, -1 for none
    bool simulateMouse = true;
};

class InputSystem final : public EngineSystem {
public:
    int order() const override { return -200; }
    FramePart framePart() const override { return FramePart::Input; }
    void OnInput() override { BeginFrame(); }
    void OnReset() override { Clear(); }

    // Drops state and queued events but keeps the sources and the observer. Mouse simulation goes
    // back to on.
    void Clear() {
        state = {};
        queue.clear();
    }

    void BeginFrame() {
        state.down.fill(false);
        state.up.fill(false);
        auto& t = state.touches;
        // An ended touch stays visible for the frame that reports its end and is removed at the
        // start of the next one.
        t.erase(std::remove_if(t.begin(), t.end(),
                               [](const Touch& x) {
                                   return x.phase == TouchPhase::Ended ||
                                          x.phase == TouchPhase::Canceled;
                               }),
                t.end());
        for (Touch& x : t) {
            x.phase = TouchPhase::Stationary;
            x.deltaPosition = {};
        }
        began.clear();
        std::vector<InputEvent> events;
        for (auto& d : state.deferred) events.emplace_back(d);
        state.deferred.clear();
        const size_t replayed = events.size();  // deferred ends were seen last frame
        events.insert(events.end(), queue.begin(), queue.end());
        // Emptied before polling, so an event pushed from inside a Poll waits for the next frame.
        queue.clear();
        auto sources = this->sources;  // a source may remove itself while polled
        for (IInputSource* s : sources) s->Poll(events);
        // Runs before the events are applied, so the observer still sees the old held buttons.
        // With one held-over end and two new events, replayed is 1 and the observer gets the last
        // two. It is called with an empty span when nothing is new.
        if (observer) observer(std::span<const InputEvent>(events).subspan(replayed));
        for (const InputEvent& e : events) std::visit([this](const auto& ev) { Apply(ev); }, e);
    }

    // The position is taken even when the button is out of range or already held. A repeated press
    // does not set down again.
    void Press(int button, Vector2 p) {
        state.mouse = p;
        if (button < 0 || button >= kButtons || state.held[size_t(button)]) return;
        state.held[size_t(button)] = true;
        state.down[size_t(button)] = true;
    }
    void Release(int button, Vector2 p) {
        state.mouse = p;
        if (button < 0 || button >= kButtons || !state.held[size_t(button)]) return;
        state.held[size_t(button)] = false;
        state.up[size_t(button)] = true;
    }

    void Apply(const PointerDown& e) { Press(e.button, e.position); }
    void Apply(const PointerUp& e) { Release(e.button, e.position); }
    void Apply(const PointerMove& e) { state.mouse = e.position; }
    void Apply(const ScreenResize& e) {
        Screen::SetResolution(e.width, e.height, Screen::fullScreen());
    }
    void Apply(const TouchEvent& e) {
        auto& t = state.touches;
        auto it = std::find_if(t.begin(), t.end(),
                               [&](const Touch& x) { return x.fingerId == e.fingerId; });
        // A touch must show Began for a whole frame, so later events of the same frame are treated
        // differently below.
        const bool beganThisFrame =
            std::find(began.begin(), began.end(), e.fingerId) != began.end();
        switch (e.phase) {
            case TouchPhase::Began: {
                if (it != t.end()) t.erase(it);  // a lost end: start over
                t.push_back({e.fingerId, e.position, {}, TouchPhase::Began});
                began.push_back(e.fingerId);
                // The first finger to land while none drives the mouse takes it over; further
                // fingers leave the mouse alone.
                if (state.simulateMouse && state.mouseFinger < 0) {
                    state.mouseFinger = e.fingerId;
                    Press(0, e.position);
                }
                break;
            }
            case TouchPhase::Moved:
            case TouchPhase::Stationary: {
                if (it == t.end()) break;
                // Several moves in one frame add up: from 10 to 14 to 19 gives a delta of 9.
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                if (!beganThisFrame && e.phase == TouchPhase::Moved) it->phase = TouchPhase::Moved;
                if (state.mouseFinger == e.fingerId) state.mouse = e.position;
                break;
            }
            case TouchPhase::Ended:
            case TouchPhase::Canceled: {
                if (it == t.end()) break;
                if (beganThisFrame) {
                    // A tap that begins and ends within one frame shows Began now, with button 0
                    // down if it drives the mouse. The stored end is replayed next frame, when
                    // began is empty, and gives Ended and the button's release. The position is
                    // taken now, so the replay adds no movement.
                    state.deferred.push_back(e);
                    it->position = e.position;
                    break;
                }
                it->deltaPosition += e.position - it->position;
                it->position = e.position;
                it->phase = e.phase;
                // Tests the finger and not the simulation switch, so a touch that pressed the
                // button still releases it if simulation is turned off meanwhile.
                if (state.mouseFinger == e.fingerId) {
                    state.mouseFinger = -1;
                    Release(0, e.position);
                }
                break;
            }
        }
    }

    InputState state;
    std::vector<InputEvent> queue;
    // Not owned: a source has to be removed before it is destroyed.
    std::vector<IInputSource*> sources;
    std::function<void(std::span<const InputEvent>)> observer;
    std::vector<int> began;  // fingers that began this frame
};

InputSystem* gSystem = nullptr;
InputSystem& Sys() {
    if (!gSystem) {
        gSystem = new InputSystem();  // lives for the process, like the loop's list of systems
        EngineLoop::AddSystem(gSystem);
    }
    return *gSystem;
}
}  // namespace

void Input::Install() {
    // Creating the system is what adds it to the loop; further calls change nothing.
    Sys();
}
void Input::Push(const InputEvent& event) {
    Sys().queue.push_back(event);
}
void Input::AddSource(IInputSource* source) {
    auto& v = Sys().sources;
    // Null is ignored, and so is a source already listed, which would otherwise be polled twice a
    // frame.
    if (source && std::find(v.begin(), v.end(), source) == v.end()) v.push_back(source);
}
void Input::RemoveSource(IInputSource* source) {
    auto& v = Sys().sources;
    v.erase(std::remove(v.begin(), v.end(), source), v.end());
}
void Input::SetObserver(std::function<void(std::span<const InputEvent>)> observer) {
    // There is one observer: a new one replaces the old, and an empty function turns observing
    // off.
    Sys().observer = std::move(observer);
}

bool Input::GetMouseButtonDown(int b) {
    // A button outside 0 to 2 reads as not pressed instead of indexing past the array.
    return b >= 0 && b < kButtons && Sys().state.down[size_t(b)];
}
bool Input::GetMouseButton(int b) {
    return b >= 0 && b < kButtons && Sys().state.held[size_t(b)];
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < kButtons && Sys().state.up[size_t(b)];
}
Vector3 Input::mousePosition() {
    Vector2 p = Sys().state.mouse;
    return {p.x, p.y, 0.0f};
}

int Input::touchCount() {
    return int(Sys().state.touches.size());
}
Touch Input::GetTouch(int i) {
    auto& t = Sys().state.touches;
    // An index out of range gives a default Touch.
    return i >= 0 && size_t(i) < t.size() ? t[size_t(i)] : Touch{};
}
const std::vector<Touch>& Input::touches() {
    // Refers to the live list, which the next BeginFrame changes; copy it to keep it across
    // frames.
    return Sys().state.touches;
}

bool Input::simulateMouseWithTouches() {
    return Sys().state.simulateMouse;
}
void Input::SetSimulateMouseWithTouches(bool on) {
    Sys().state.simulateMouse = on;
}

void Input::Reset() {
    // Clear would turn simulation back on, so the caller's setting is carried across it.
    bool simulate = Sys().state.simulateMouse;
    Sys().Clear();
    Sys().state.simulateMouse = simulate;
}

}  // namespace Engine

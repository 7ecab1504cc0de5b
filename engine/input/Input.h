#pragma once
// Pointer and touch state for this frame, read by game code. The state changes only at the
// start of a frame (the loop's input phase), from the events queued with Push and those of
// every registered source, in order.
//
// A press and release inside one frame still show as down (and up) in that frame; a touch that
// begins and ends inside one frame is reported as Began in that frame and Ended in the next,
// so code that waits for Began never misses a tap. With simulateMouseWithTouches (the
// default) the first touch also drives mouse button 0, as a phone's engine does.

#include <functional>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/IInputSource.h"
#include "engine/input/InputEvent.h"

namespace Engine {

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Main thread. Queues an event for the next frame's input phase.
    static void Push(const InputEvent& event);
    // The source is polled every frame until removed; it must outlive its registration.
    static void AddSource(IInputSource* source);
    static void RemoveSource(IInputSource* source);
    // Sees, once per frame, the events the frame's input phase takes from the sources and
    // from Push, in the order they are applied (a recorder of the session); empty to stop.
    // Called in every frame, also one without events.
    static void SetObserver(std::function<void(std::span<const InputEvent>)> observer);

    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    // Pixels, origin bottom left; z is 0.
    static Vector3 mousePosition();

    static int touchCount();
    // The touch at `index` (0 to touchCount() - 1); a default Touch when out of range.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    static bool simulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool on);

    // Registers the input phase with the loop; Push and AddSource do it on first use.
    static void Install();
    // Forgets the state and the queued events; sources stay registered (the window's source
    // lives as long as the window). The loop's reset does this too.
    static void Reset();
};

}  // namespace Engine

#pragma once
// What an input device reports, in the order it happened. The window turns its events into
// these; tests, scripts and the autoplay bot make the same ones, so they drive the same code.
// Positions are in screen pixels with the origin at the bottom left (y up).

#include <variant>

#include "engine/core/Math.h"

namespace Engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct PointerDown {
    int button = 0;  // 0 left, 1 right, 2 middle
    Vector2 position;
};
struct PointerUp {
    int button = 0;
    Vector2 position;
};
struct PointerMove {
    Vector2 position;
};
// Began, Moved, Ended or Canceled; Stationary is what a touch is in a frame it did not move.
struct TouchEvent {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;
};
struct ScreenResize {
    int width = 0;
    int height = 0;
};

using InputEvent = std::variant<PointerDown, PointerUp, PointerMove, TouchEvent, ScreenResize>;

}  // namespace Engine

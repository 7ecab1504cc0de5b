#pragma once
// The haptics plugin: short vibrations of three strengths. A desktop has no motor, so each
// impulse is recorded in the event log ("haptic" with its kind) and counted; that record is
// how tests and testers see that the game asked for one.

#include <cstdint>

namespace Platform {

class Haptics {
public:
    enum class Kind { Selection = 0, Light = 1, Medium = 2 };

    static void Selection();
    static void Light();
    static void Medium();
    static void Impulse(Kind kind);

    // Impulses of each kind asked for since the start (or the last reset).
    static int64_t Count(Kind kind);
    static void ResetCounts();
};

}  // namespace Platform

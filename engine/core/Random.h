#pragma once
// The game's random numbers. One generator for the main thread, seeded from --seed so that the
// same seed gives the same run; unseeded runs take a seed from the system.

#include <cstdint>

namespace Engine {

class Random {
public:
    static void InitState(uint64_t seed);
    static uint64_t seed();
    // [0, 1]
    static float value();
    // [min, max] for floats.
    static float Range(float min, float max);
    // [min, max) for integers; min when the range is empty.
    static int Range(int min, int maxExclusive);
    static uint64_t NextU64();
};

}  // namespace Engine

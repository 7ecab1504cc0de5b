/*
 * Keeps one lazily created generator from which all the draws here come, so every call advances
 * the same sequence. InitState restarts that sequence, and the seed is stored so it can be read
 * back to repeat a run.
 */
#include "engine/core/Random.h"

#include <random>

namespace Engine {
namespace {
// xoshiro256** seeded through splitmix64: fast, small state, good statistical quality.
struct Xoshiro {
    uint64_t s[4];
    uint64_t seed;
    static uint64_t SplitMix(uint64_t& x) {
        uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    void Seed(uint64_t value) {
        seed = value;
        uint64_t x = value;
        // SplitMix advances x on each call, so the four words differ and even seed 0 cannot give
        // the all-zero state, from which xoshiro would produce zeros forever.
        for (auto& w : s) w = SplitMix(x);
    }
    static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t Next() {
        uint64_t result = Rotl(s[1] * 5, 7) * 9;
        uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = Rotl(s[3], 45);
        return result;
    }
};
Xoshiro& Gen() {
    static Xoshiro g = [] {
        Xoshiro x;
        std::random_device rd;
        x.Seed((uint64_t(rd()) << 32) ^ rd());
        return x;
    }();
    return g;
}
}  // namespace

void Random::InitState(uint64_t seed) {
    Gen().Seed(seed);
}
uint64_t Random::seed() {
    return Gen().seed;
}
uint64_t Random::NextU64() {
    return Gen().Next();
}

float Random::value() {
    // 24 random bits over 2^24 - 1 so that both ends are reachable.
    return float(Gen().Next() >> 40) / float((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // Widened to 64 bits because the span can exceed int: from -2147483648 to 2147483647 it is
    // 4294967295.
    uint64_t span = uint64_t(int64_t(maxExclusive) - min);
    // With min -3 and maxExclusive 4 the span is 7, so the remainder 0 to 6 maps to -3 to 3.
    return int(int64_t(min) + int64_t(Gen().Next() % span));
}

}  // namespace Engine

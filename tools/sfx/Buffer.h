#pragma once
// A mono sound being made: tones are mixed in, then it is levelled and its ends are made
// safe. Samples are floats, full scale ±1.

#include <string>
#include <vector>

#include "tools/sfx/Tone.h"

namespace Sfx {

class Buffer {
public:
    Buffer(int rate, double seconds);

    int rate() const { return rate_; }
    double seconds() const { return double(samples_.size()) / rate_; }
    const std::vector<float>& samples() const { return samples_; }

    void Add(const Tone& tone);
    // Mixes `other` in from `at` seconds; what runs past the end wraps to the start when
    // `wrap` (a loop's tail sounds over its beginning), else is dropped.
    void Mix(const Buffer& other, double at, double gain, bool wrap);
    // Removes any offset from zero (a one-pole high-pass at 20 Hz).
    void RemoveDc();
    // Scales so that the loudest 100 ms has the given RMS level (dBFS), then lower again if
    // the peak would pass `peakDb`.
    void Level(double rmsDb, double peakDb);
    // Fades the first and last milliseconds to zero: a sound starting or stopping on a
    // non-zero sample clicks.
    void FadeEnds(double inMs, double outMs);
    // For a loop: crossfades the last `ms` into the first so the end runs into the start,
    // and drops them.
    void CloseLoop(double ms);

    // The loudest 100 ms window's RMS and the peak, in dBFS.
    double LoudestRmsDb() const;
    double PeakDb() const;

private:
    int rate_;
    std::vector<float> samples_;
};

}  // namespace Sfx

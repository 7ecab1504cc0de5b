#pragma once
// Wall-clock frame times of a run, for the frame rate reported at quit: the count, the mean and
// the 99th percentile. Kept as a histogram of 0.1 ms bins, so a run of any length uses the same
// few kilobytes; times beyond the last bin count in it and are kept exactly in `max`.

#include <array>
#include <cstdint>

namespace App {

class FrameTimes {
public:
    void Add(double ms);
    int64_t count() const { return count_; }
    double meanMs() const { return count_ ? totalMs_ / double(count_) : 0.0; }
    double maxMs() const { return maxMs_; }
    // The time that `fraction` of the frames (0.99 for p99) took at most, to the bin's upper
    // edge; 0 with no frames.
    double PercentileMs(double fraction) const;

private:
    static constexpr double kBinMs = 0.1;
    static constexpr int kBins = 10000;  // up to one second
    std::array<uint32_t, kBins> bins_{};
    int64_t count_ = 0;
    double totalMs_ = 0;
    double maxMs_ = 0;
};

}  // namespace App

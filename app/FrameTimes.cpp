/*
 * Counts frame times in bins and finds a percentile by adding up the bins from the shortest time
 * until the wanted rank is reached.
 */
#include "app/FrameTimes.h"

#include <algorithm>
#include <cmath>

namespace App {

void FrameTimes::Add(double ms) {
    if (!(ms >= 0.0)) ms = 0.0;  // a clock that went backwards, or NaN
    const int bin = std::min(kBins - 1, int(ms / kBinMs));
    ++bins_[size_t(bin)];
    ++count_;
    totalMs_ += ms;
    maxMs_ = std::max(maxMs_, ms);
}

double FrameTimes::PercentileMs(double fraction) const {
    if (count_ == 0) return 0.0;
    const auto rank = int64_t(std::ceil(std::clamp(fraction, 0.0, 1.0) * double(count_)));
    int64_t seen = 0;
    for (int i = 0; i < kBins; ++i) {
        seen += bins_[size_t(i)];
        // With 250 frames, 0.99 gives rank 248. Rank 0 is raised to 1, or an empty first bin would
        // match.
        if (seen >= std::max<int64_t>(rank, 1))
            return i == kBins - 1 ? maxMs_ : std::min(maxMs_, (i + 1) * kBinMs);
    }
    return maxMs_;
}

}  // namespace App

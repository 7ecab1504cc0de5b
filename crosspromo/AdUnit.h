#pragma once
// The four units own adverts are shown in.

#include <cstdint>
#include <string>

namespace Talvane::CrossPromo {

enum class AdUnit : int32_t { EmbeddedSquare = 0, Banner = 1, Interstitial = 2, Rewarded = 3 };

inline constexpr AdUnit AllAdUnits[] = {AdUnit::EmbeddedSquare, AdUnit::Banner,
                                        AdUnit::Interstitial, AdUnit::Rewarded};

// "EmbeddedSquare", "Banner", ...; a value outside the four gives its number.
inline std::string ToString(AdUnit unit) {
    switch (unit) {
        case AdUnit::EmbeddedSquare:
            return "EmbeddedSquare";
        case AdUnit::Banner:
            return "Banner";
        case AdUnit::Interstitial:
            return "Interstitial";
        case AdUnit::Rewarded:
            return "Rewarded";
    }
    return std::to_string(static_cast<int32_t>(unit));
}

}  // namespace Talvane::CrossPromo

#pragma once
// The kinds of advert the analytics events name.

namespace Tessaro::HyperCasual {

enum class AdType { interstitial = 0, rewarded = 1, banner = 2 };

inline const char* ToString(AdType type) {
    switch (type) {
        case AdType::interstitial:
            return "interstitial";
        case AdType::rewarded:
            return "rewarded";
        case AdType::banner:
            return "banner";
    }
    return "interstitial";
}

// A rewarded-video event's realVideo flag as the advert type it is counted as.
inline AdType AdTypeOf(bool realVideo) {
    return realVideo ? AdType::rewarded : AdType::interstitial;
}

}  // namespace Tessaro::HyperCasual

#pragma once
// Turns advert displays, fills and failures into analytics events and counts displayed
// adverts ("vel_displayed_ads_count", with milestone events at 5, 10, 25, 50, 75, 100, 200).
// Banners produce no event here.

#include <set>
#include <string_view>

#include "sdk/AdType.h"

namespace Tessaro::HyperCasual {

class AnalyticsTracker {
public:
    void TrackDisplay(AdType adType, std::string_view placement);
    void TrackFill(AdType adType);
    void TrackAdFail(AdType adType, std::string_view placement);
    // "no_tablet" once per installation on a device that is not a tablet.
    void TrackNoTablet();
    // A display of 7 inches or more across; false when the metrics cannot be read.
    static bool IsTablet();
    static bool IsLimitedAdTracking() { return false; }

private:
    const std::set<int> trackedNumbers{5, 10, 25, 50, 75, 100, 200};
};

}  // namespace Tessaro::HyperCasual

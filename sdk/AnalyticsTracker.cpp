/*
 * Translates advert outcomes into Firebase events, leaving out banners, and keeps the count of
 * displayed adverts in the settings so that it continues across restarts. The tablet check works
 * separately, from the display metrics of the current Android activity.
 */
#include "sdk/AnalyticsTracker.h"

#include <cmath>
#include <string>

#include "engine/io/Settings.h"
#include "platform/NativeBridge.h"
#include "platform/NativeObject.h"
#include "sdk/FirebaseBinding.h"

namespace Tessaro::HyperCasual {

void AnalyticsTracker::TrackDisplay(AdType adType, std::string_view placement) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad", {{"ad_type", std::string(ToString(adType))},
                                     {"ad_location", std::string(placement)}});
    // A rewarded display produces two events, the general "ad" and this one.
    if (adType == AdType::rewarded)
        FirebaseBinding::LogEvent("ad_video", {{"ad_location", std::string(placement)}});
    // Interstitial and rewarded displays share one count. A milestone fires when the new count
    // equals it: a stored 4 becomes 5 and logs "ads_5", while 6 logs nothing.
    int count = Engine::Settings::GetInt("vel_displayed_ads_count", 0) + 1;
    Engine::Settings::SetInt("vel_displayed_ads_count", count);
    if (trackedNumbers.count(count)) FirebaseBinding::LogEvent("ads_" + std::to_string(count));
}

void AnalyticsTracker::TrackFill(AdType adType) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad_fill", {{"ad_type", std::string(ToString(adType))}});
}

void AnalyticsTracker::TrackAdFail(AdType adType, std::string_view placement) {
    if (adType == AdType::banner) return;
    FirebaseBinding::LogEvent("ad_fail", {{"ad_type", std::string(ToString(adType))},
                                          {"ad_location", std::string(placement)}});
}

void AnalyticsTracker::TrackNoTablet() {
    if (!IsTablet()) FirebaseBinding::LogEventOnce("no_tablet");
}

bool AnalyticsTracker::IsTablet() {
    Platform::NativeObjectPtr activity = Platform::NativeBridge::CurrentActivity();
    if (!activity) return false;
    Platform::NativeResult metrics =
        activity->Call("getWindowManager").Call("getDefaultDisplay").Call("getMetrics");
    auto w = metrics.Get("widthPixels").AsDouble();
    auto h = metrics.Get("heightPixels").AsDouble();
    auto xdpi = metrics.Get("xdpi").AsDouble();
    auto ydpi = metrics.Get("ydpi").AsDouble();
    // The densities are divisors below, so zero or negative ones are refused along with missing
    // values.
    if (!w || !h || !xdpi || !ydpi || *xdpi <= 0 || *ydpi <= 0) return false;
    // The diagonal by Pythagoras, each side in inches: 1080 x 1920 pixels at 480 dpi are 2.25 x 4
    // inches, about 4.6 across, so not a tablet.
    double inches = std::sqrt(std::pow(*h / *ydpi, 2) + std::pow(*w / *xdpi, 2));
    return inches >= 7.0;
}

}  // namespace Tessaro::HyperCasual

#pragma once
// What an advert on screen is, carried to impressions and clicks.

#include <string>

namespace Talvane::CrossPromo {

struct DisplayedAdInfo {
    std::string placementIdentifier;
    std::string creationId;
    std::string promotedAppId;
    std::string promotedAppName;
    std::string clickTrackingUrl;
    std::string impressionTrackingUrl;
    std::string promotedMediaType;
};

}  // namespace Talvane::CrossPromo

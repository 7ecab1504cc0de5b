#pragma once
// The settings of one advert unit, as the "CrossPromo" node holds them.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace Talvane::CrossPromo {

class AdUnitConfiguration {
public:
    // The placement used when a caller names none.
    std::string defaultPlacementIdentifier = "default";
    // How many adverts of each placement have their creatives fetched ahead of need.
    int32_t adsDownloadedInAdvance = 1;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AdUnitConfiguration, defaultPlacementIdentifier,
                                                adsDownloadedInAdvance)
};

using BannerAdUnitConfiguration = AdUnitConfiguration;
using InterstitialConfiguration = AdUnitConfiguration;
using RewardedConfiguration = AdUnitConfiguration;

}  // namespace Talvane::CrossPromo

#pragma once
// The cross promotion service's settings: the "CrossPromo" node of the configuration document.

#include <cstdint>
#include <string>

#include "crosspromo/AdUnitConfiguration.h"
#include "crosspromo/EmbeddedSquareAdUnitConfiguration.h"
#include "foundation/config/ConfigNode.h"

namespace Talvane::CrossPromo {

class CrossPromoConfigNode : public Config::ConfigNode {
public:
    static constexpr const char* ConfigNodeKey = "CrossPromo";

    // Full class name of the waterfall source to create.
    std::string waterfallsSource;
    EmbeddedSquareAdUnitConfiguration embeddedSquareConfiguration;
    BannerAdUnitConfiguration bannerConfiguration;
    InterstitialConfiguration interstitialConfiguration;
    RewardedConfiguration rewardedConfiguration;
    // Not read on this platform.
    std::string iosSchemaTranslationUrl;
    int32_t maximumConcurrentDownloads = 3;

    std::string Key() const override { return ConfigNodeKey; }

    TALVANE_CONFIG_NODE_FIELDS(CrossPromoConfigNode, waterfallsSource, embeddedSquareConfiguration,
                               bannerConfiguration, interstitialConfiguration,
                               rewardedConfiguration, iosSchemaTranslationUrl,
                               maximumConcurrentDownloads)
};

}  // namespace Talvane::CrossPromo

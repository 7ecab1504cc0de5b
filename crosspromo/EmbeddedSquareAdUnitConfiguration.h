#pragma once
// The embedded square's settings: two adverts fetched ahead, and what a click does.

#include <cstdint>

#include "crosspromo/AdUnitConfiguration.h"

namespace Talvane::CrossPromo {

enum class EmbeddedSquareBehaviourOnClick : int32_t { DoNothing = 0, ShowNextVideo = 1, Hide = 2 };

class EmbeddedSquareAdUnitConfiguration : public AdUnitConfiguration {
public:
    EmbeddedSquareAdUnitConfiguration() { adsDownloadedInAdvance = 2; }

    EmbeddedSquareBehaviourOnClick behaviourOnClick = EmbeddedSquareBehaviourOnClick::ShowNextVideo;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(EmbeddedSquareAdUnitConfiguration,
                                                defaultPlacementIdentifier, adsDownloadedInAdvance,
                                                behaviourOnClick)
};

}  // namespace Talvane::CrossPromo

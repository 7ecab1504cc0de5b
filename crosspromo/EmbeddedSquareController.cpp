/*
 * Builds a new EmbeddedSquare for the placement's next ready advert on each request and answers
 * null when none is ready.
 */
#include "crosspromo/EmbeddedSquareController.h"

#include "crosspromo/AdData.h"
#include "crosspromo/CrossPromoService.h"
#include "crosspromo/EmbeddedSquare.h"

namespace Talvane::CrossPromo {

std::shared_ptr<IAd> EmbeddedSquareController::GetAdForPlacement(const std::string& placement) {
    auto ad = NextReadyAd(placement, false, true);
    if (!ad) return nullptr;
    LogHandedOut(placement, *ad);
    // An advert without a local video address still yields a square, with an empty asset address.
    return std::make_shared<EmbeddedSquare>(service_.weak_from_this(),
                                            ad->localContentAssetUrl().value_or(""), true,
                                            MakeDisplayedAdInfo(placement, *ad));
}

}  // namespace Talvane::CrossPromo

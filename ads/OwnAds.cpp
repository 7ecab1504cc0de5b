/*
 * Hands out own adverts from the replacement source if one is set, and otherwise from the
 * registered cross-promotion service once that is initialized.
 */
#include "ads/OwnAds.h"

#include "crosspromo/CrossPromoService.h"
#include "crosspromo/IAd.h"
#include "foundation/core/Core.h"

namespace Game {
namespace {
OwnAds::Source gSource;
}

std::shared_ptr<Talvane::CrossPromo::IAd> OwnAds::Get(Talvane::CrossPromo::AdUnit unit) {
    // A set source decides alone: its null is final, with no fallback to the service.
    if (gSource) return gSource(unit);
    auto* service = ::Core::GetService<Talvane::CrossPromo::CrossPromoService>();
    if (!service || !service->IsInitialized()) return nullptr;
    return service->GetAd(unit);
}

void OwnAds::SetSource(Source source) {
    gSource = std::move(source);
}

}  // namespace Game

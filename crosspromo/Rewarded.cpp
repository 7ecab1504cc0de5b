/*
 * Shows a rewarded advert through a static call on the platform class and ends it with a result.
 * Show passes a listener along, and the platform's hidden report travels from it through
 * RewardedController to HideWithResult. Hide ends in the same method with no reward.
 */
#include "crosspromo/Rewarded.h"

#include "crosspromo/RewardedAndroidListner.h"
#include "platform/NativeClass.h"

namespace Talvane::CrossPromo {

Rewarded::Rewarded(std::weak_ptr<CrossPromoService> service, std::string identifier,
                   std::string localHostAssetUrl, std::string localContentAssetUrl,
                   DisplayedAdInfo info)
    : WebViewAd(AdUnit::Rewarded, std::move(service), std::move(identifier),
                std::move(localHostAssetUrl), std::move(localContentAssetUrl), std::move(info)) {}

void Rewarded::Show() {
    ShowOnPlatform(PlatformClass, "ShowRewarded", "rewarded", [this](const std::string& content) {
        return Platform::NativeClass(PlatformClass)
            .CallStatic("ShowRewarded", identifier(), localHostAssetUrl(), content,
                        RewardedAndroidListner::Create())
            .ok();
    });
}

void Rewarded::Hide() {
    HideWithResult(false);
}

void Rewarded::Destroy() {
    MarkDestroyed();
    // While it is showing, the advert stays registered, because the platform's hidden report finds
    // it by identifier.
    if (!showing_) ReleaseFromController();
}

void Rewarded::HideWithResult(bool grantReward) {
    showing_ = false;
    MarkDestroyed();
    // Stored before the events, so a handler that reads GrantReward sees this result.
    grantReward_ = grantReward;
    Record(grantReward ? "hidden_rewarded" : "hidden");
    HiddenWithResult.Invoke(grantReward);
    Hidden.Invoke();
}

}  // namespace Talvane::CrossPromo

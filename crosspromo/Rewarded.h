#pragma once
// An own rewarded advert, shown by the platform's rewarded web view, which reports through an
// event listener of its own ("click", "shown" and "hidden" with whether the reward is due).
// HiddenWithResult tells the reward, then Hidden follows.

#include "crosspromo/WebViewAd.h"

namespace Talvane::CrossPromo {

class Rewarded final : public WebViewAd {
public:
    static constexpr const char* PlatformClass = "com.tessaro.crosspromotion.WebViewRewarded";

    Rewarded(std::weak_ptr<CrossPromoService> service, std::string identifier,
             std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info);

    Engine::Event<bool> HiddenWithResult;
    // The last result: whether the reward is granted.
    bool GrantReward() const { return grantReward_; }

    void Show() override;
    // Hidden without a reward.
    void Hide() override;
    void Destroy() override;
    void HideWithResult(bool grantReward);

private:
    bool grantReward_ = false;
};

}  // namespace Talvane::CrossPromo

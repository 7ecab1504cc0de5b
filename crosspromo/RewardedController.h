#pragma once
// The rewarded unit: adverts with a host page and a video. Rewarded adverts handed out stay
// registered until the platform reports them hidden (or not shown). The web view's listener
// reaches the live controller through HandleRewardedEvent, on the main thread.

#include <memory>
#include <string>

#include "crosspromo/AdUnitControllerBase.h"

namespace Talvane::CrossPromo {

class Rewarded;

class RewardedController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    ~RewardedController() override;

    AdUnit SupportedAdUnit() const override { return AdUnit::Rewarded; }
    void Initialize() override;
    void Deinitialize() override;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    void OnAdExecuted(const std::string& adId, bool success);
    void OnAdClicked(const std::string& adId);
    void OnAdHidden(const std::string& adId, bool grantReward);

    // "click", "shown" with a boolean text, "hidden" with whether the reward is granted.
    static void HandleRewardedEvent(const std::string& adId, const std::string& eventId,
                                    const std::string& data);
    size_t ActiveAds() const { return activeAds_.size(); }

private:
    HandedOutAds<Rewarded> activeAds_;
    static inline RewardedController* controller_ = nullptr;
};

}  // namespace Talvane::CrossPromo

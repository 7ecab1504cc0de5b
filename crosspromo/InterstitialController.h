#pragma once
// The interstitial unit: adverts with a host page and a video, shown full screen. Interstitials
// handed out stay registered until the platform reports them hidden (or not shown).

#include <memory>
#include <string>

#include "crosspromo/AdUnitControllerBase.h"
#include "engine/core/Object.h"

namespace Talvane::CrossPromo {

class Interstitial;
class InterstitialCommunication;

class InterstitialController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    ~InterstitialController() override;

    AdUnit SupportedAdUnit() const override { return AdUnit::Interstitial; }
    void Initialize() override;
    void Deinitialize() override;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    void OnAdExecuted(const std::string& adId, bool success);
    void OnAdClicked(const std::string& adId);
    void OnAdHidden(const std::string& adId);

    size_t ActiveAds() const { return activeAds_.size(); }

private:
    Engine::Ref<InterstitialCommunication> platformProxy_;
    HandedOutAds<Interstitial> activeAds_;
};

}  // namespace Talvane::CrossPromo

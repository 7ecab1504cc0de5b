#pragma once
// The banner mechanism the facade uses until the advert pacing layer registers its own: the
// network's banner only, taken down while a full-screen advert is up and put back after it
// when the game still wants it.

#include <vector>

#include "engine/core/Behaviour.h"
#include "sdk/IBannerMechanism.h"

namespace Tessaro::HyperCasual {

class NetworkBannerMechanism final : public Engine::Behaviour, public IBannerMechanism {
public:
    void Awake() override;
    void SetAdsProvider(IAdsProvider* provider) override { provider_ = provider; }
    IAdsProvider* GetAdsProvider() const override { return provider_; }
    void ShowBanner() override;
    void HideBanner(bool userAction = true) override;
    void FullscreenAdShowed() override;

    bool bannerShouldBeShowed() const { return wanted_; }
    bool bannerOnScreen() const { return onScreen_; }

private:
    void AfterFullscreen();
    IAdsProvider* provider_ = nullptr;
    bool wanted_ = false;
    bool onScreen_ = false;
    bool fullscreen_ = false;
    std::vector<Engine::ScopedConnection> connections_;
};

}  // namespace Tessaro::HyperCasual

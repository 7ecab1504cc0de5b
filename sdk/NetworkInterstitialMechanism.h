#pragma once
// The interstitial mechanism the facade uses until the advert pacing layer registers its own:
// network interstitials only. A request with nothing ready reports a failure at the end of the
// frame, so that a caller waiting for the outcome always gets one.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "sdk/IInterstitialMechanism.h"

namespace Tessaro::HyperCasual {

class NetworkInterstitialMechanism final : public Engine::Behaviour, public IInterstitialMechanism {
public:
    void Initialize() override {}
    void SetAdsProvider(IAdsProvider* provider) override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowInterstitial(const std::string& placement) override;
    void StartCachingInterstitial() override;

private:
    IAdsProvider* provider_ = nullptr;
    std::vector<Engine::ScopedConnection> connections_;
};

}  // namespace Tessaro::HyperCasual

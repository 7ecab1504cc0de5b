#pragma once
// What the facade needs of the interstitial mechanism, which decides between the network's
// interstitials and the publisher's own. The facade adds the component registered under the
// name "InterstitialMechanism" when there is one (the advert pacing layer registers it) and
// NetworkInterstitialMechanism otherwise. Main thread.

#include <string>

#include "engine/core/Event.h"

namespace Tessaro::HyperCasual {

class IAdsProvider;

class IInterstitialMechanism {
public:
    virtual ~IInterstitialMechanism() = default;

    Engine::Event<> InterstitialCloseEvent;
    Engine::Event<std::string> InterstitialDisplayEvent;  // placement
    Engine::Event<> InterstitialClickEvent;
    // Failed to show, or nothing to show (reported at the end of the frame, never from inside
    // ShowInterstitial).
    Engine::Event<> InterstitialFailEvent;

    virtual void Initialize() = 0;
    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    virtual void ShowInterstitial(const std::string& placement) = 0;
    virtual void StartCachingInterstitial() = 0;
};

}  // namespace Tessaro::HyperCasual

#pragma once
// What the facade needs of the banner mechanism, which keeps the banner strip filled and takes
// it down around full-screen adverts. The facade adds the component registered under the name
// "BannerMechanism" when there is one (the advert pacing layer registers it) and
// NetworkBannerMechanism otherwise. Main thread.

#include "engine/core/Event.h"

namespace Tessaro::HyperCasual {

class IAdsProvider;

class IBannerMechanism {
public:
    virtual ~IBannerMechanism() = default;

    // An own (cross-promotion) banner is shown.
    Engine::Event<> BannerShown;

    virtual void SetAdsProvider(IAdsProvider* provider) = 0;
    virtual IAdsProvider* GetAdsProvider() const = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner(bool userAction = true) = 0;
    // A full-screen advert that is ready is about to be shown.
    virtual void FullscreenAdShowed() = 0;
};

}  // namespace Tessaro::HyperCasual

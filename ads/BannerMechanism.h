#pragma once
// Keeps the banner strip filled while the game wants a banner: the advert network's banner or,
// every Nth time ("XpigBannerInterval"), one of the publisher's own; reloads after the refresh
// time ("BannerRefreshTime", real seconds); takes the banner down while a full-screen advert is
// up and puts it back after it; keeps a network banner from showing over an own one.
//
// The game's wish (bannerShouldBeShowed) is set by ShowBanner and cleared only by a hide the
// game asks for; full-screen adverts take the banner down and bring it back without touching
// it. Each change goes to the event log ("banner_mechanism").
//
// The facade makes it on its child object "BannerMechanism" (this component is registered under
// that name). Main thread; the facade's events, should they come from elsewhere, are handed over.

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "sdk/IBannerMechanism.h"

namespace Talvane::CrossPromo {
class IAd;
}

namespace Game {

class BannerMechanism final : public Engine::Behaviour,
                              public Tessaro::HyperCasual::IBannerMechanism {
public:
    static constexpr float kDefaultRefreshSeconds = 20.0f;
    // A refresh time outside these is clamped (and logged once): below, the strip would flicker
    // between banners; above, it would never change.
    static constexpr float kMinRefreshSeconds = 5.0f;
    static constexpr float kMaxRefreshSeconds = 3600.0f;

    static BannerMechanism* Instance() { return instance_.Get(); }

    void SetAdsProvider(Tessaro::HyperCasual::IAdsProvider* provider) override;
    Tessaro::HyperCasual::IAdsProvider* GetAdsProvider() const override { return adsProvider_; }
    void ShowBanner() override;
    void HideBanner(bool userAction = true) override;
    void FullscreenAdShowed() override;
    Engine::Event<>& BannerShowedEvent() { return BannerShown; }

    bool bannerOnScreen() const { return bannerOnScreen_; }
    bool bannerShouldBeShowed() const { return bannerShouldBeShowed_; }
    bool xpigOnScreen() const { return xpigOnScreen_; }
    bool interstitialOnScreen() const { return interstitialOnScreen_; }
    int count() const { return count_; }
    int interval() const { return interval_; }
    float refreshTimer() const { return refreshTimer_; }
    bool holdsOwnBanner() const { return currentlyDisplayedCrossPromoBanner_ != nullptr; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void AfterFullscreenAd();
    void CatchTheBanner();
    void ReadRefreshTime();
    void ReadInterval();
    void Record(const char* action, const char* source = nullptr);

    Tessaro::HyperCasual::IAdsProvider* adsProvider_ = nullptr;
    std::shared_ptr<Talvane::CrossPromo::IAd> currentlyDisplayedCrossPromoBanner_;
    bool bannerOnScreen_ = false;
    bool bannerShouldBeShowed_ = false;
    int count_ = 0;
    int interval_ = 0;
    double timer_ = 0;
    float refreshTimer_ = 0;
    bool timerRunning_ = false;
    float xpigBannerTime_ = 0;
    bool xpigOnScreen_ = false;
    bool interstitialOnScreen_ = false;

    std::vector<Engine::ScopedConnection> facadeEvents_;
    Engine::ScopedConnection providerShown_;
    Engine::ScopedConnection ownShown_;
    std::unordered_set<std::string> reported_;  // bad values, each reported once

    static inline Engine::Ref<BannerMechanism> instance_;
};

}  // namespace Game

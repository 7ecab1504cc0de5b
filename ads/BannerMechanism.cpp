/*
 * Shares one banner place between the ad network and the game's own cross-promotion banner, and
 * gives it up during full-screen adverts. ShowBanner picks the source from a remote interval and
 * the count of banners so far, and Update swaps banners through HideBanner and ShowBanner once the
 * refresh time is over. bannerShouldBeShowed_ holds the wish for a banner, bannerOnScreen_ what is
 * up now; taking a banner down for an advert or a swap clears only the second, which lets
 * AfterFullscreenAd bring it back. FullscreenAdShowed must come before the advert's outcome event,
 * which clears the flag it sets.
 */
#include "ads/BannerMechanism.h"

#include <algorithm>

#include "ads/ConfigNumber.h"
#include "ads/MainThreadHandover.h"
#include "ads/OwnAds.h"
#include "crosspromo/IAd.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VELMORA.h"

namespace Game {

using Engine::Console;
using Engine::Ref;
using Talvane::CrossPromo::AdUnit;
using Tessaro::HyperCasual::FirebaseRemoteConfig;
using Tessaro::HyperCasual::IAdsProvider;
using Tessaro::HyperCasual::VELMORA;

BILLOW_COMPONENT(BannerMechanism);

void BannerMechanism::Awake() {
    instance_ = this;
    Ref<BannerMechanism> self(this);
    // One handler serves all five events because close, fail, cancel and success alike mean that
    // the screen is free again.
    auto after = [self] {
        if (self) OnMainThread(self.Get(), [self] { self->AfterFullscreenAd(); });
    };
    for (Engine::Event<>* e :
         {&VELMORA::InterstitialCloseEvent, &VELMORA::InterstitialFailEvent,
          &VELMORA::VideoCancelEvent, &VELMORA::VideoFailEvent, &VELMORA::VideoSuccessEvent})
        facadeEvents_.emplace_back(e->Add(after));
}

void BannerMechanism::OnDestroy() {
    // Awake overwrites instance_ without a test, so a newer component may own it by now and must
    // keep it.
    if (instance_.Get() == this) instance_.Reset();
    facadeEvents_.clear();
    providerShown_.Disconnect();
    ownShown_.Disconnect();
    if (auto ad = std::exchange(currentlyDisplayedCrossPromoBanner_, nullptr)) ad->Destroy();
}

void BannerMechanism::SetAdsProvider(IAdsProvider* provider) {
    adsProvider_ = provider;
    // The old provider is disconnected even when the new one is null; otherwise its banner events
    // would still reach CatchTheBanner.
    providerShown_.Disconnect();
    if (provider)
        providerShown_ = provider->BannerShowEvent.Add([self = Ref<BannerMechanism>(this)] {
            if (self) OnMainThread(self.Get(), [self] { self->CatchTheBanner(); });
        });
}

void BannerMechanism::ShowBanner() {
    if (interstitialOnScreen_) {
        // Asked for during a full-screen advert: it comes up when the advert is over.
        bannerShouldBeShowed_ = true;
        return;
    }
    if (bannerOnScreen_) return;
    // Resets what an earlier banner left behind. It also drops the wish and stops the timer, so
    // both have to be set again after it, not before.
    HideBanner(true);
    bannerShouldBeShowed_ = true;
    ReadRefreshTime();
    timerRunning_ = true;
    timer_ = Engine::Time::realtimeSinceStartup();
    ReadInterval();
    // The test for above zero also guards the modulo against a zero interval. With an interval of
    // 3 the own banner takes counts 0, 3 and 6 and the network the rest; with 1 it takes them all.
    if (interval_ > 0 && count_ % interval_ == 0) {
        xpigOnScreen_ = true;
        // An own banner that was hidden before its time was used up is still held here and is
        // shown again instead of fetching another.
        if (!currentlyDisplayedCrossPromoBanner_)
            currentlyDisplayedCrossPromoBanner_ = OwnAds::Get(AdUnit::Banner);
        if (auto ad = currentlyDisplayedCrossPromoBanner_) {
            // Connected before Show, so that an event raised inside that call is heard.
            ownShown_ = ad->Shown.Add([self = Ref<BannerMechanism>(this)] {
                if (self) OnMainThread(self.Get(), [self] { self->BannerShown.Invoke(); });
            });
            ad->Show();
        }
        if (adsProvider_) adsProvider_->HideBanner();
        bannerOnScreen_ = true;
        ++count_;
        Record("show", currentlyDisplayedCrossPromoBanner_ ? "own" : "none");
        return;
    }
    if (adsProvider_) {
        adsProvider_->ShowBanner();
        bannerOnScreen_ = true;
        ++count_;
        Record("show", "network");
    } else {
        // With no provider the count stays, so the turn is not used up. The wish stays set, so the
        // end of the next full-screen advert tries again.
        Record("show", "none");
    }
}

void BannerMechanism::ReadRefreshTime() {
    const std::string text = FirebaseRemoteConfig::GetValueForKey("BannerRefreshTime");
    if (text.empty()) {
        refreshTimer_ = kDefaultRefreshSeconds;
        return;
    }
    std::string error;
    if (auto v = ConfigNumber::ParseFloat(text, &error)) {
        if (*v < 0) {
            // A negative time would reload every frame; it counts as absent, like 0.
            if (reported_.insert("negative:" + text).second)
                Console::LogWarning("BannerMechanism: BannerRefreshTime " + text +
                                    " is negative; the default is used");
            refreshTimer_ = 0;
        } else {
            refreshTimer_ = *v;
        }
    } else {
        // Unreadable text leaves the time read earlier in force, and it passes through the same
        // checks below. An absent value, 0 or a negative one leads to the default instead.
        Console::LogWarning("xpig banner time refresh parse error: " + error);
    }
    if (refreshTimer_ == 0) refreshTimer_ = kDefaultRefreshSeconds;
    const float clamped = std::clamp(refreshTimer_, kMinRefreshSeconds, kMaxRefreshSeconds);
    if (clamped != refreshTimer_ && reported_.insert("clamp:" + text).second)
        Console::LogWarning("BannerMechanism: BannerRefreshTime " + text + " is outside " +
                            std::to_string(int(kMinRefreshSeconds)) + ".." +
                            std::to_string(int(kMaxRefreshSeconds)) + " s; it is clamped");
    refreshTimer_ = clamped;
}

void BannerMechanism::ReadInterval() {
    const std::string text = FirebaseRemoteConfig::GetValueForKey("XpigBannerInterval");
    if (text.empty()) {
        interval_ = 0;
        return;
    }
    std::string error;
    auto v = ConfigNumber::ParseInt(text, &error);
    if (!v) Console::LogWarning("jes banner config parse error: " + error);
    // Unlike the refresh time, an unreadable interval is not kept from before: it becomes 0, which
    // means network banners only.
    interval_ = v ? *v : 0;
}

void BannerMechanism::Update() {
    if (!timerRunning_) return;
    if (Engine::Time::realtimeSinceStartup() - timer_ <= refreshTimer_) return;
    // With no own banners in the mix the network refreshes its banner itself.
    if (interval_ == 0) return;
    // False keeps the wish for a banner alive through the swap. ShowBanner then reads both remote
    // values again, so a new configuration takes effect from this banner on.
    HideBanner(false);
    ShowBanner();
}

void BannerMechanism::HideBanner(bool userAction) {
    const double now = Engine::Time::realtimeSinceStartup();
    const bool ownWasUp = xpigOnScreen_;
    // Must run before the flags are cleared and while timer_ still holds the start of this
    // showing. The sum runs over several showings: with a refresh time of 30 seconds, 12 seconds
    // and later 20 make 32, and the own banner is destroyed; after the first 12 it is just hidden.
    if (ownWasUp) xpigBannerTime_ += static_cast<float>(now - timer_);
    if (userAction) bannerShouldBeShowed_ = false;
    const bool wasUp = bannerOnScreen_;
    bannerOnScreen_ = xpigOnScreen_ = timerRunning_ = false;
    if (currentlyDisplayedCrossPromoBanner_) {
        ownShown_.Disconnect();
        if (xpigBannerTime_ > refreshTimer_) {
            std::exchange(currentlyDisplayedCrossPromoBanner_, nullptr)->Destroy();
            xpigBannerTime_ = 0;
        } else if (ownWasUp) {
            currentlyDisplayedCrossPromoBanner_->Hide();
        }
    }
    if (adsProvider_) adsProvider_->HideBanner();
    if (wasUp) Record(userAction ? "hide" : "take_down");
}

void BannerMechanism::FullscreenAdShowed() {
    interstitialOnScreen_ = true;
    Record("fullscreen");
    // The flag is already set here, so a ShowBanner call during the advert merely notes the wish.
    if (bannerOnScreen_) HideBanner(false);
}

void BannerMechanism::AfterFullscreenAd() {
    const bool was = interstitialOnScreen_;
    // Cleared before ShowBanner is called, which would otherwise note the wish and return. The
    // outcome events also come for adverts that were not announced through FullscreenAdShowed; the
    // saved value keeps those out of the log.
    interstitialOnScreen_ = false;
    if (was) Record("fullscreen_over");
    if (bannerShouldBeShowed_ && !bannerOnScreen_) ShowBanner();
}

void BannerMechanism::CatchTheBanner() {
    // The network can bring up its banner after the own one has taken the place; it is hidden
    // again so that the two do not lie over each other.
    if (xpigOnScreen_ && adsProvider_) {
        Record("network_over_own");
        adsProvider_->HideBanner();
    }
}

// Logs the state as it is at the call, so callers change their flags first. The source is left out
// when none is given, as when a banner is hidden.
void BannerMechanism::Record(const char* action, const char* source) {
    nlohmann::json fields = {{"action", action},
                             {"onScreen", bannerOnScreen_},
                             {"wanted", bannerShouldBeShowed_},
                             {"fullscreen", interstitialOnScreen_},
                             {"count", count_}};
    if (source) fields["source"] = source;
    Engine::EventLog::Write("banner_mechanism", fields);
}

}  // namespace Game

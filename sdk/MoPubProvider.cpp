/*
 * Runs rewarded videos, interstitials and a banner through the mediation SDK, one advert unit for
 * each. Initialize registers a listener that posts the SDK's callbacks to the main thread, where
 * handlers ignore other units and pass show events to the base class. Loads begin once the SDK
 * reports that it is initialized. A caching flag for each format holds back a second request until
 * the load succeeds or fails. Failed video and interstitial loads are retried after a growing
 * delay, while a failed banner is requested again at the end of the frame if it is still wanted.
 */
#include "sdk/MoPubProvider.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "platform/AttributionSdk.h"
#include "platform/ads/MediationSdk.h"
#include "sdk/AdEventLog.h"
#include "sdk/AdImpressionTracker.h"
#include "sdk/Delayed.h"
#include "sdk/FirebaseBinding.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/Log.h"
#include "sdk/MainThreadHandoff.h"
#include "sdk/MoPubConfigurator.h"

namespace Tessaro::HyperCasual {

using Platform::Ads::MediationSdk;
using Utils::Log;

namespace {
// The network label used in the event log, for ad revenue and in the banner click event.
constexpr const char* kNet = MoPubProvider::AdMediationName;
}  // namespace

BILLOW_COMPONENT(MoPubProvider);

// Runs on the SDK's thread: copies what it was given and posts it to the main thread.
class MoPubProvider::SdkListener final : public MediationSdk::Listener {
public:
    explicit SdkListener(MoPubProvider* p) : to_(p) {}
    using P = MoPubProvider;
    void OnSdkInitialized(const std::string&) override {
        to_.Post([](P& p) { p.OnSdkInitializedEvent(); });
    }
    void OnImpressionTracked(const std::string& unit,
                             const MediationSdk::ImpressionData& d) override {
        // The lambda holds copies, because the references passed in may be gone by the time the
        // main thread runs it.
        to_.Post([unit, d](P& p) {
            p.OnImpressionTracked(unit, d.networkName, d.adUnitFormat, d.adUnitName, d.currency,
                                  d.publisherRevenue, d.jsonRepresentation);
        });
    }
    void OnRewardedVideoLoaded(const std::string& u) override {
        to_.Post([u](P& p) { p.OnRewardedVideoLoaded(u); });
    }
    void OnRewardedVideoFailed(const std::string& u, const std::string& e) override {
        to_.Post([u, e](P& p) { p.OnRewardedVideoFailed(u, e); });
    }
    void OnRewardedVideoShown(const std::string& u) override {
        to_.Post([u](P& p) { p.OnRewardedVideoShown(u); });
    }
    void OnRewardedVideoReceivedReward(const std::string& u, const std::string&, float) override {
        // The two remaining arguments are dropped: a reward counts as simply earned, whatever its
        // amount.
        to_.Post([u](P& p) { p.OnRewardedVideoReceivedReward(u); });
    }
    void OnRewardedVideoClosed(const std::string& u) override {
        to_.Post([u](P& p) { p.OnRewardedVideoClosed(u); });
    }
    void OnRewardedVideoExpired(const std::string& u) override {
        to_.Post([u](P& p) { p.OnRewardedVideoExpired(u); });
    }
    void OnRewardedVideoFailedToPlay(const std::string& u, const std::string& e) override {
        to_.Post([u, e](P& p) { p.OnRewardedVideoFailedToPlay(u, e); });
    }
    void OnInterstitialLoaded(const std::string& u) override {
        to_.Post([u](P& p) { p.OnInterstitialLoaded(u); });
    }
    void OnInterstitialFailed(const std::string& u, const std::string& e) override {
        to_.Post([u, e](P& p) { p.OnInterstitialFailed(u, e); });
    }
    void OnInterstitialShown(const std::string& u) override {
        to_.Post([u](P& p) { p.OnInterstitialShown(u); });
    }
    void OnInterstitialClicked(const std::string& u) override {
        to_.Post([u](P& p) { p.OnInterstitialClicked(u); });
    }
    void OnInterstitialDismissed(const std::string& u) override {
        to_.Post([u](P& p) { p.OnInterstitialDismissed(u); });
    }
    void OnInterstitialExpired(const std::string& u) override {
        to_.Post([u](P& p) { p.OnInterstitialExpired(u); });
    }
    void OnAdLoadedBanner(const std::string& u, float) override {
        to_.Post([u](P& p) { p.OnBannerLoaded(u); });
    }
    void OnAdFailedBanner(const std::string& u, const std::string& e) override {
        to_.Post([u, e](P& p) { p.OnBannerFailed(u, e); });
    }
    void OnAdClickedBanner(const std::string& u) override {
        to_.Post([u](P& p) { p.OnBannerClicked(u); });
    }

private:
    // Holds a handle rather than a pointer, so a callback posted before the provider was destroyed
    // finds no object and does nothing.
    MainThreadHandoff<MoPubProvider> to_;
};

// [SECTION] Start

void MoPubProvider::Initialize(const std::vector<std::string>& ids, bool autoCaching) {
    Log::Info("START Init MoPub");
    StartImpressionTracker();

    // The order is fixed: rewarded, interstitial, banner. With two ids, bannerId stays empty, an
    // error is logged and the start goes on.
    rewardedId = ids.size() > 0 ? ids[0] : std::string();
    interstitialId = ids.size() > 1 ? ids[1] : std::string();
    bannerId = ids.size() > 2 ? ids[2] : std::string();
    if (ids.size() < 3) Log::Error("MoPubProvider :: Initialize :: expected 3 advert unit ids");
    autoInterstitialCaching = autoCaching;

    listener_ = std::make_shared<SdkListener>(this);
    // Registered before InitializeSdk, so the callback that starts the first loads can't be
    // missed.
    MediationSdk::SetListener(listener_);
    if (consent) ChangeConsent(true);
    ReadAdvertisingIdentifierConsent();
    Platform::AttributionSdk::StartAdRevenue(kNet);
    MediationSdk::LoadBannerPluginsForAdUnits({bannerId});
    MediationSdk::LoadInterstitialPluginsForAdUnits({interstitialId});
    MediationSdk::LoadRewardedVideoPluginsForAdUnits({rewardedId});
    // The rewarded unit is the one that stands for the app in the start configuration.
    MediationSdk::InitializeSdk(MoPubConfigurator::GetConfiguration(rewardedId));
    Log::Info("END Init MoPub");
}

void MoPubProvider::ChangeConsent(bool changeConsent) {
    // Passing false does nothing; it doesn't undo an earlier call.
    if (changeConsent) LimitSocialDataProcessing();
}

void MoPubProvider::OnDestroy() {
    // Only a provider that was initialized clears the SDK's listener, so destroying an unused one
    // leaves another's registration in place. The reset then makes SdkReady false, which stops
    // further loads here.
    if (listener_) MediationSdk::SetListener(nullptr);
    listener_.reset();
}

bool MoPubProvider::SdkReady() const {
    // False before Initialize, until the SDK has finished starting, and again after OnDestroy. The
    // load and show methods rely on it.
    return listener_ && MediationSdk::IsSdkInitialized();
}

void MoPubProvider::OnSdkInitializedEvent() {
    // Consent is passed on before the first requests below, so that they are made under the
    // player's choice.
    if (consent)
        MediationSdk::GrantConsent();
    else
        MediationSdk::RevokeConsent();
    // Without automatic caching the first interstitial is loaded on demand, for example by
    // StartCachingInterstitial or a readiness check. The rewarded video is requested either way.
    if (autoInterstitialCaching)
        StartCoroutine(Delayed::EndOfFrame([this] { LoadInterstitial(); }));
    LoadRewarded();
}

// [SECTION] Interstitial

void MoPubProvider::LoadInterstitial() {
    // The flag stays up until OnInterstitialLoaded or OnInterstitialFailed clears it, so repeated
    // calls during a load send no second request.
    if (!SdkReady() || whileCachingInterstitial) return;
    GetInterstitialRequestEvent.Invoke();
    whileCachingInterstitial = true;
    AdEventLog::Write("ad_request", kNet, "interstitial", interstitialId);
    MediationSdk::RequestInterstitialAd(interstitialId, "", "");
}

// Not a plain query: a false answer also starts a load if none is running, so that a later call
// may succeed. The placement plays no part, as there is a single interstitial unit.
bool MoPubProvider::IsInterstitialReady(const std::string&) {
    if (!SdkReady()) return false;
    if (MediationSdk::IsInterstitialReady(interstitialId)) return true;
    if (!whileCachingInterstitial) LoadInterstitial();
    return false;
}

void MoPubProvider::StartCachingInterstitial() {
    if (SdkReady() && !MediationSdk::IsInterstitialReady(interstitialId)) LoadInterstitial();
}

// Unlike IsInterstitialReady this never starts a load; ShowAdWithLocation does that itself when
// the answer is false.
bool MoPubProvider::CanShowInterstitial(const std::string&) {
    return SdkReady() && MediationSdk::IsInterstitialReady(interstitialId);
}

void MoPubProvider::ShowInterstitialOnSdk(const std::string&) {
    MediationSdk::ShowInterstitialAd(interstitialId);
}

void MoPubProvider::OnInterstitialLoaded(const std::string& unit) {
    if (unit != interstitialId) return;
    whileCachingInterstitial = false;
    // A success ends the run of failures, so the next failed load is retried without delay again.
    interstitialFailCoint = 0;
    AdEventLog::Write("ad_loaded", kNet, "interstitial", unit);
    InterstitialCachedSuccessfulEvent.Invoke();
}

void MoPubProvider::OnInterstitialShown(const std::string& unit) {
    if (unit == interstitialId) OnInterstitialDisplayed();
}

void MoPubProvider::OnInterstitialClicked(const std::string& unit) {
    if (unit == interstitialId) OnInterstitialClick();
}

void MoPubProvider::OnInterstitialDismissed(const std::string& unit) {
    if (unit != interstitialId) return;
    if (isAdShow) {
        EndShownInterstitial(false);
        return;
    }
    // A dismissal with nothing on screen repeats one already handled: it must not end a load
    // that is under way.
    Log::Info("MoPubProvider :: OnInterstitialDismissed :: nothing on screen, ignored");
}

void MoPubProvider::OnInterstitialFailed(const std::string& unit, const std::string& error) {
    if (unit != interstitialId) return;
    // The SDK reports failed loads and failed shows through the same callback. While an advert is
    // being shown the failure is taken as the show's, which ends it and loads the next one;
    // otherwise it belongs to a load.
    if (isAdShow) {
        EndShownInterstitial(true);
        return;
    }
    // Must be cleared before the retry, or LoadInterstitial would return at once and nothing would
    // be requested.
    whileCachingInterstitial = false;
    AdEventLog::Write("ad_load_failed", kNet, "interstitial", unit, {}, {{"error", error}});
    InterstitialCachedFailEvent.Invoke();
    LoadAdAfterFail(false);
}

void MoPubProvider::OnInterstitialExpired(const std::string& unit) {
    if (unit != interstitialId) return;
    // An expired advert can't be shown any more, so a replacement is requested, unless a load is
    // already running.
    LoadInterstitial();
}

// [SECTION] Rewarded video

void MoPubProvider::LoadRewarded() {
    // Works as in LoadInterstitial: one request at a time, with the flag lowered by the loaded or
    // failed callback.
    if (!SdkReady() || whileVideoCaching) return;
    whileVideoCaching = true;
    AdEventLog::Write("ad_request", kNet, "rewarded", rewardedId);
    MediationSdk::RequestRewardedVideo(rewardedId, "", 99999, 99999);
}

bool MoPubProvider::IsVideoAvailable(const std::string&) {
    if (!SdkReady()) return false;
    if (MediationSdk::HasRewardedVideo(rewardedId)) return true;
    // Asking for a video that isn't there also starts loading one.
    if (!whileVideoCaching) LoadRewarded();
    return false;
}

void MoPubProvider::ShowVideo(const std::string& placement) {
    lastRewardedPlacement = placement;
    // The request is opened before availability is checked, so a video that can't be shown still
    // gets an outcome.
    uint64_t show = videos_.Begin();
    AdEventLog::Write("ad_show", kNet, "rewarded", rewardedId, placement);
    if (!IsVideoAvailable(placement)) {
        // Put off to the end of the frame, so the caller doesn't receive the outcome while still
        // inside ShowVideo. The counter hasn't been raised on this path, so nothing needs taking
        // back.
        StartCoroutine(Delayed::EndOfFrame([this, show] { WaitBeforeFailVideo(show); }));
        return;
    }
    // Raised before the SDK is called, because the display, close and play-failure handlers ignore
    // callbacks while it is false.
    isVideoShowed = true;
    GetVideoRequestEvent.Invoke();
    wasRewarded = false;
    AddToCounter("velmora_showed_video", 1);
    MediationSdk::ShowRewardedVideo(rewardedId, "");
    StartVideoTimeout(show);
}

bool MoPubProvider::SubstituteForFailedVideo() {
    // Only the exact text "TRUE" allows the substitute; a missing or differently written value
    // means no.
    return FirebaseRemoteConfig::GetValueForKey("VELMORA_SHOW_INTERSTITIAL_WHEN_VIDEO_FAIL") ==
           "TRUE";
}

void MoPubProvider::OnRewardedVideoLoaded(const std::string& unit) {
    if (unit != rewardedId) return;
    whileVideoCaching = false;
    videoFailCount = 0;
    AdEventLog::Write("ad_loaded", kNet, "rewarded", unit);
    VideoCachedSuccessfulEvent.Invoke();
}

void MoPubProvider::OnRewardedVideoFailed(const std::string& unit, const std::string& error) {
    if (unit != rewardedId) return;
    // Lowered before the retry is planned, since LoadRewarded does nothing while it is up.
    whileVideoCaching = false;
    AdEventLog::Write("ad_load_failed", kNet, "rewarded", unit, {}, {{"error", error}});
    VideoCachedFailEvent.Invoke();
    LoadAdAfterFail(true);
}

void MoPubProvider::OnRewardedVideoShown(const std::string& unit) {
    if (unit == rewardedId) OnVideoDisplayed();
}

void MoPubProvider::OnRewardedVideoReceivedReward(const std::string& unit) {
    if (unit == rewardedId) OnVideoReward();
}

void MoPubProvider::OnRewardedVideoClosed(const std::string& unit) {
    if (unit != rewardedId) return;
    // A repeated close, or one that arrives after the timeout has already ended the video, stops
    // here and can't start a second ending.
    if (!isVideoShowed) {
        Log::Info("MoPubProvider :: OnRewardedVideoClosed :: no video on screen, ignored");
        return;
    }
    isVideoShowed = false;
    // Kept by number, because another request may become the latest before the grace period is
    // over.
    uint64_t show = videos_.latest();
    AdEventLog::Write("ad_closed", kNet, "rewarded", unit, lastRewardedPlacement);
    // The reward callback may come a little after the close; it still counts then.
    StartCoroutine(Delayed::EndOfFrame([this, show] {
        // The next video is requested at the end of the frame without waiting for this timer. With
        // a grace period of 1 second, a reward 0.4 seconds into it gives success; if none has come
        // by its end, the request closes as cancelled.
        StartCoroutine(Delayed::Realtime(kRewardGraceSeconds, [this, show] { EndOfVideo(show); }));
        LoadRewarded();
    }));
}

void MoPubProvider::OnRewardedVideoExpired(const std::string& unit) {
    if (unit != rewardedId) return;
    LoadRewarded();
}

void MoPubProvider::OnRewardedVideoFailedToPlay(const std::string& unit, const std::string& error) {
    if (unit == rewardedId) OnVideoFailedToPlay(error);
}

// [SECTION] Retries

float MoPubProvider::RetryDelay(int failures) {
    // Two seconds for each earlier failure, up to the maximum: 0 gives 0 seconds and 3 gives 6, if
    // the cap allows. A negative count is treated as 0.
    return std::min(2.0f * static_cast<float>(std::max(0, failures)), kMaxRetryDelaySeconds);
}

bool MoPubProvider::retryWaiting(bool isRewarded) const {
    return (isRewarded ? videoRetry_ : interstitialRetry_).IsRunning();
}

void MoPubProvider::LoadAdAfterFail(bool isRewarded) {
    // A reference, so the routine started below is stored in the member that this check and
    // retryWaiting read.
    Engine::RoutineHandle& waiting = isRewarded ? videoRetry_ : interstitialRetry_;
    if (waiting.IsRunning()) return;  // one retry per unit is enough
    int& counter = isRewarded ? videoFailCount : interstitialFailCoint;
    // Taken before the counter goes up: the first failure is retried after 0 seconds, the second
    // in a row after 2, the third after 4.
    float delay = RetryDelay(counter);
    AdEventLog::Write("ad_load_retry", kNet, isRewarded ? "rewarded" : "interstitial",
                      isRewarded ? rewardedId : interstitialId, {}, {{"delay", delay}});
    waiting = StartCoroutine(Delayed::Realtime(delay, [this, isRewarded] {
        // Counted when the retry runs rather than when the failure is reported, so several reports
        // during one wait lengthen the next delay only once.
        ++(isRewarded ? videoFailCount : interstitialFailCoint);
        if (isRewarded)
            LoadRewarded();
        else
            LoadInterstitial();
    }));
}

// [SECTION] Banner

void MoPubProvider::ShowBanner() {
    if (!SdkReady() || isBannerCaching) return;
    // Records that the banner is wanted. If it isn't loaded yet, OnBannerLoaded reads this when it
    // arrives.
    bannerShowed = true;
    if (!isBannerCached) {
        LoadBanner();
        return;
    }
    AdEventLog::Write("banner_show", kNet, "banner", bannerId);
    BannerShowEvent.Invoke();
    MediationSdk::ShowBanner(bannerId, true);
}

void MoPubProvider::LoadBanner() {
    // Both flags change together, so a banner being requested again no longer counts as ready to
    // show or hide.
    isBannerCaching = true;
    isBannerCached = false;
    AdEventLog::Write("ad_request", kNet, "banner", bannerId);
    MediationSdk::RequestBanner(bannerId, MediationSdk::BannerPosition::BottomCenter, 320, 50, "",
                                "");
}

void MoPubProvider::HideBanner() {
    if (!SdkReady()) return;
    if (isBannerCaching) {
        bannerShowed = false;  // hidden as soon as it arrives
        return;
    }
    if (isBannerCached) hideBanner();
}

void MoPubProvider::hideBanner() {
    MediationSdk::ShowBanner(bannerId, false);
    AdEventLog::Write("banner_hide", kNet, "banner", bannerId);
    // Listeners hear of the hiding at the end of the frame, after the SDK has been told.
    StartCoroutine(Delayed::EndOfFrame([this] { BannerHideEvent.Invoke(); }));
}

void MoPubProvider::OnBannerLoaded(const std::string& unit) {
    if (unit != bannerId) return;
    AdEventLog::Write("ad_loaded", kNet, "banner", unit);
    BannerShowEvent.Invoke();  // the SDK puts a freshly loaded banner on screen
    isBannerCached = true;
    isBannerCaching = false;
    // HideBanner clears this during a load, so a banner that is no longer wanted is taken off the
    // screen as soon as it has arrived.
    if (bannerShowed) {
        AdEventLog::Write("banner_show", kNet, "banner", unit);
        BannerShowEvent.Invoke();
    } else {
        hideBanner();
    }
}

void MoPubProvider::OnBannerFailed(const std::string& unit, const std::string& error) {
    if (unit != bannerId) return;
    // The failed banner is destroyed first, so the reload below starts from a new one.
    MediationSdk::DestroyBanner(bannerId);
    isBannerCached = false;
    isBannerCaching = false;
    AdEventLog::Write("ad_load_failed", kNet, "banner", unit, {}, {{"error", error}});
    BannerIsNotShownEvent.Invoke();
    // The reload waits only for the end of the frame and doesn't use LoadAdAfterFail, so the delay
    // doesn't grow with repeated failures.
    if (bannerShowed) StartCoroutine(Delayed::EndOfFrame([this] { LoadBanner(); }));
}

void MoPubProvider::OnBannerClicked(const std::string& unit) {
    if (unit != bannerId) return;
    AdEventLog::Write("ad_click", kNet, "banner", unit);
    ClickOnBannerEvent.Invoke(kNet);
}

// [SECTION] Impressions

void MoPubProvider::OnImpressionTracked(const std::string& unit, const std::string& networkName,
                                        const std::string& format, const std::string& unitName,
                                        const std::string& currency, std::optional<double> revenue,
                                        const nlohmann::json& record) {
    // The tracker receives the revenue as an optional and can tell an unknown amount from zero.
    // The two log events below need a number, so a missing amount is written there as 0.0.
    if (impressionTracker) impressionTracker->TrackImpression(record, kNet, revenue);
    AdEventLog::Write("ad_impression", kNet, format, unit, {},
                      {{"source", networkName}, {"revenue", revenue.value_or(0.0)}});
    FirebaseBinding::LogEvent("ad_impression", {{"ad_platform", std::string(kNet)},
                                                {"ad_source", networkName},
                                                {"ad_format", format},
                                                {"ad_unit_name", unitName},
                                                {"currency", currency},
                                                {"value", revenue.value_or(0.0)}});
}

}  // namespace Tessaro::HyperCasual

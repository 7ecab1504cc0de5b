/*
 * Turns load, show and hide requests into calls on PlacementMediationSdk, and the SDK's callbacks
 * into events, log rows and flags. The callbacks reach SdkListener, which posts them with copied
 * arguments to the matching handlers, so the flags need no lock. Initialize has to run first
 * because it installs that listener before it starts the SDK. Interstitials and banners each have
 * a loading flag that a request sets and its result clears. A rewarded video instead takes a show
 * number from videos_ and carries it into its delayed steps, so each step refers to the show that
 * scheduled it.
 */
#include "sdk/IronSourceProvider.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"
#include "platform/ads/PlacementMediationSdk.h"
#include "sdk/AdEventLog.h"
#include "sdk/AdImpressionTracker.h"
#include "sdk/Delayed.h"
#include "sdk/FirebaseBinding.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/Log.h"
#include "sdk/MainThreadHandoff.h"
#include "sdk/VELMORA.h"
#include "sdk/WhitelistMechanism.h"

namespace Tessaro::HyperCasual {

using Platform::Ads::PlacementMediationSdk;
using Utils::Log;

namespace {
constexpr const char* kNet = IronSourceProvider::AdMediationName;

// Works on its own copy: remove_if moves the kept characters forward and erase cuts off the rest.
// "my-ad_source 1" without "-_ " becomes "myadsource1".
std::string Without(std::string s, std::string_view chars) {
    s.erase(std::remove_if(s.begin(), s.end(),
                           [&](char c) { return chars.find(c) != std::string_view::npos; }),
            s.end());
    return s;
}

// The device's memory in megabytes.
long SystemMemoryMegabytes() {
    // sysconf returns -1 for a value it cannot tell, so both are checked before use and the result
    // is then 0.
    long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    // Widened before multiplying, since the byte count may not fit a 32-bit long: 1,000,000 pages
    // of 4096 bytes are 4,096,000,000 bytes, and shifting by 20 gives 3906 megabytes.
    return pages > 0 && size > 0 ? static_cast<long>((static_cast<long long>(pages) * size) >> 20)
                                 : 0;
}
}  // namespace

BILLOW_COMPONENT(IronSourceProvider);

// The SDK calls these on a thread of its own choosing, so no method here touches the provider
// directly. Arguments are captured by value because the references may be gone by the time the
// posted function runs.
class IronSourceProvider::SdkListener final : public PlacementMediationSdk::Listener {
public:
    explicit SdkListener(IronSourceProvider* p) : to_(p) {}
    using P = IronSourceProvider;
    void OnImpressionSuccess(const PlacementMediationSdk::ImpressionData& d) override {
        to_.Post([d](P& p) {
            p.OnImpressionSuccess(d.adNetwork, d.adUnit, d.instanceName, d.revenue, d.allData);
        });
    }
    void OnSegmentReceived(const std::string& s) override {
        to_.Post([s](P& p) { p.OnSegmentReceived(s); });
    }
    void OnRewardedVideoAdOpened() override {
        to_.Post([](P& p) { p.RewardedVideoAdOpenedEvent(); });
    }
    void OnRewardedVideoAdRewarded(const std::string& pl) override {
        to_.Post([pl](P& p) { p.RewardedVideoAdRewardedEvent(pl); });
    }
    void OnRewardedVideoAdClosed() override {
        to_.Post([](P& p) { p.RewardedVideoAdClosedEvent(); });
    }
    void OnRewardedVideoAvailabilityChanged(bool a) override {
        to_.Post([a](P& p) { p.VideoAvailabilityChangedEvent(a); });
    }
    void OnRewardedVideoAdStarted() override {
        to_.Post([](P& p) { p.VideoStartEvent(); });
    }
    void OnRewardedVideoAdEnded() override {
        to_.Post([](P& p) { p.VideoEndEvent(); });
    }
    void OnRewardedVideoAdShowFailed(const std::string& e) override {
        to_.Post([e](P& p) { p.RewardedVideoAdShowFailedEvent(e); });
    }
    void OnInterstitialAdReady() override {
        to_.Post([](P& p) { p.OnInterstitialAdReady(); });
    }
    void OnInterstitialAdLoadFailed(const std::string& e) override {
        to_.Post([e](P& p) { p.OnInterstitialAdLoadFailed(e); });
    }
    void OnInterstitialAdOpened() override {
        to_.Post([](P& p) { p.OnInterstitialAdOpened(); });
    }
    void OnInterstitialAdShowSucceeded() override {
        to_.Post([](P& p) { p.OnInterstitialAdShowSucceeded(); });
    }
    void OnInterstitialAdShowFailed(const std::string& e) override {
        to_.Post([e](P& p) { p.OnInterstitialAdShowFailed(e); });
    }
    void OnInterstitialAdClicked() override {
        to_.Post([](P& p) { p.OnInterstitialAdClicked(); });
    }
    void OnInterstitialAdClosed() override {
        to_.Post([](P& p) { p.OnInterstitialAdClosed(); });
    }
    void OnBannerAdLoaded() override {
        to_.Post([](P& p) { p.OnBannerAdLoaded(); });
    }
    void OnBannerAdLoadFailed(const std::string& e) override {
        to_.Post([e](P& p) { p.OnBannerAdLoadFailed(e); });
    }
    void OnBannerAdClicked() override {
        to_.Post([](P& p) { p.OnBannerAdClicked(); });
    }

private:
    MainThreadHandoff<IronSourceProvider> to_;
};

// [SECTION] Start

void IronSourceProvider::Initialize(const std::vector<std::string>& ids, bool autoCaching) {
    // The order matters: the tracker exists before an impression can arrive, and the segment,
    // listener and consent are handed over before Init starts the SDK. Only the first id is used,
    // as the application key; an empty list passes an empty string.
    Log::Info("START Init IronSource");
    StartImpressionTracker();
    SetSegment();
    PlacementMediationSdk::SetClientSideCallbacks(true);
    listener_ = std::make_shared<SdkListener>(this);
    PlacementMediationSdk::SetListener(listener_);
    isBannerVisible = false;
    ChangeConsent(consent);
    ReadAdvertisingIdentifierConsent();
    PlacementMediationSdk::Init(ids.empty() ? std::string() : ids[0]);
    // Read once now for the values already at hand, and again after each successful fetch, so a
    // flag that arrives late still takes effect.
    CheckRemoteConfig();
    remoteConfigFetched_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add(
        [this] { CheckRemoteConfig(); });
    if (autoCaching) StartCoroutine(Delayed::EndOfFrame([this] { LoadInterstitial(); }));
    Log::Info("END Init IronSource");
}

void IronSourceProvider::ChangeConsent(bool changeConsent) {
    if (changeConsent) LimitSocialDataProcessing();
    consent = changeConsent;
    PlacementMediationSdk::SetConsent(changeConsent);
    PlacementMediationSdk::SetMetaData("do_not_sell", changeConsent ? "false" : "true");
}

void IronSourceProvider::CheckRemoteConfig() {
    // Only the exact text "TRUE" switches the substitute on; "true" or "1" leaves it off. A later
    // fetch can also switch it off again.
    showInterstitialOnVideoFail =
        FirebaseRemoteConfig::GetValueForKey("VELMORA_SHOW_INTERSTITIAL_WHEN_VIDEO_FAIL") == "TRUE";
}

std::vector<std::pair<std::string, std::string>> IronSourceProvider::SegmentProperties() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::string name =
        FirebaseRemoteConfig::GetValueForKey("ironsource_segment_custom_property_name");
    std::string value =
        FirebaseRemoteConfig::GetValueForKey("ironsource_segment_custom_property_value");
    // The remote property needs both halves; a name without a value, or the reverse, adds nothing.
    if (!name.empty() && !value.empty()) out.emplace_back(name, value);
    char percent[32];
    // %g keeps six significant digits and drops trailing zeros: 1 cancelled of 3 shown gives
    // "33.3333", 1 of 4 gives "25".
    std::snprintf(percent, sizeof percent, "%g", GetVideoCancelPercent());
    out.emplace_back("CancelPercent", percent);
    out.emplace_back("RAMMemory", std::to_string(SystemMemoryMegabytes()));
    std::string version = kServiceLayerVersion;
    std::string dotted;
    // Dots are spelled out, so "1.24.3" is sent as "1dot24dot3".
    for (char c : version) dotted += c == '.' ? std::string("dot") : std::string(1, c);
    out.emplace_back("VELMORAVersion", dotted);
    if (Engine::Settings::HasKey("VELMORA_ad_source"))
        out.emplace_back("AdSource",
                         Without(Engine::Settings::GetString("VELMORA_ad_source"), "-_ "));
    // Without a whitelist instance the answer is "FALSE", the same as for an app that is not
    // installed.
    WhitelistMechanism* whitelist = WhitelistMechanism::instance();
    out.emplace_back("FbInstalled", whitelist && whitelist->IsFbInstalled() ? "TRUE" : "FALSE");
    return out;
}

// A snapshot taken during Initialize: counters that change later in the session do not alter the
// segment already sent.
void IronSourceProvider::SetSegment() {
    auto properties = SegmentProperties();
    PlacementMediationSdk::SetSegment({properties.begin(), properties.end()});
}

void IronSourceProvider::OnSegmentReceived(const std::string& segment) {
    Log::Info("IronSourceProvider :: onSegmentReceivedEvent :: " + segment);
}

float IronSourceProvider::GetVideoCancelPercent() const {
    int shown = Engine::Settings::GetInt("velmora_showed_video", 0);
    int cancelled = Engine::Settings::GetInt("velmora_canceled_video", 0);
    // The first test also prevents a division by zero. The counters are stored separately, so more
    // cancels than shows are possible and are capped at 100. Otherwise 3 cancelled of 12 shown
    // gives 25; the casts keep the division from truncating to 0.
    if (shown < 1 || cancelled < 1) return 0;
    if (cancelled > shown) return 100;
    return static_cast<float>(cancelled) / static_cast<float>(shown) * 100.0f;
}

void IronSourceProvider::OnApplicationPause(bool paused) {
    PlacementMediationSdk::OnApplicationPause(paused);
}

void IronSourceProvider::OnDestroy() {
    // The SDK's listener is cleared only if this provider installed one, so destroying a provider
    // that was never initialized leaves the SDK's listener alone.
    if (listener_) PlacementMediationSdk::SetListener(nullptr);
    listener_.reset();
}

// [SECTION] Interstitial

void IronSourceProvider::LoadInterstitial() {
    // One request at a time: the flag stays set until OnInterstitialAdReady or
    // OnInterstitialAdLoadFailed clears it. A new path that ends a load must clear it too, or no
    // interstitial is requested again.
    if (whileCachingInterstitial) return;
    Log::Info("IronSourceProvider :: LoadInterstitial");
    GetInterstitialRequestEvent.Invoke();
    whileCachingInterstitial = true;
    AdEventLog::Write("ad_request", kNet, "interstitial", "interstitial");
    PlacementMediationSdk::LoadInterstitial();
}

void IronSourceProvider::StartCachingInterstitial() {
    if (!PlacementMediationSdk::IsInterstitialReady()) LoadInterstitial();
}

// A query with a side effect: if nothing is loaded it starts a load and returns false. A capped
// placement with a loaded interstitial also returns false, but starts no load, as the loaded one
// can still serve another placement.
bool IronSourceProvider::IsInterstitialReady(const std::string& placement) {
    bool ready = PlacementMediationSdk::IsInterstitialReady();
    if (!PlacementMediationSdk::IsInterstitialPlacementCapped(placement) && ready) return true;
    if (!ready) LoadInterstitial();
    return false;
}

// The same conditions as IsInterstitialReady, but without starting a load.
bool IronSourceProvider::CanShowInterstitial(const std::string& placement) {
    return !PlacementMediationSdk::IsInterstitialPlacementCapped(placement) &&
           PlacementMediationSdk::IsInterstitialReady();
}

void IronSourceProvider::ShowInterstitialOnSdk(const std::string& placement) {
    PlacementMediationSdk::ShowInterstitial(placement);
}

void IronSourceProvider::OnInterstitialAdReady() {
    // Cleared before the event, so a handler that asks for another load is not turned away by the
    // guard in LoadInterstitial.
    whileCachingInterstitial = false;
    AdEventLog::Write("ad_loaded", kNet, "interstitial", "interstitial");
    InterstitialCachedSuccessfulEvent.Invoke();
}

void IronSourceProvider::OnInterstitialAdLoadFailed(const std::string& error) {
    whileCachingInterstitial = false;
    AdEventLog::Write("ad_load_failed", kNet, "interstitial", "interstitial", {},
                      {{"error", error}});
    InterstitialCachedFailEvent.Invoke();
}

void IronSourceProvider::OnInterstitialAdOpened() {
    OnInterstitialDisplayed();
}

// Only logged: OnInterstitialAdOpened already reports the display, and a second report here would
// count the same show twice.
void IronSourceProvider::OnInterstitialAdShowSucceeded() {
    Log::Info("IronSourceProvider :: OnInterstitialAdShowSucceeded");
}

void IronSourceProvider::OnInterstitialAdClicked() {
    Log::Info("IronSourceProvider :: OnInterstitialAdClicked");
    OnInterstitialClick();
}

void IronSourceProvider::OnInterstitialAdClosed() {
    Log::Info("IronSourceProvider :: OnInterstitialAdClosed");
    EndShownInterstitial(false);
}

// Ends the show through the same call as a normal close, with true marking the failure; the error
// text is not passed on.
void IronSourceProvider::OnInterstitialAdShowFailed(const std::string&) {
    EndShownInterstitial(true);
}

// [SECTION] Rewarded video

bool IronSourceProvider::IsVideoAvailable(const std::string& placement) {
    // With the substitute switched on, a ready interstitial counts as an available video; for
    // placement "shop" the one asked about is "shop_interstitial". This check may start an
    // interstitial load even when the answer then comes from the rewarded video.
    if (showInterstitialOnVideoFail && IsInterstitialReady(placement + "_interstitial"))
        return true;
    return PlacementMediationSdk::IsRewardedVideoAvailable() &&
           !PlacementMediationSdk::IsRewardedVideoPlacementCapped(placement);
}

// The only loading signal for rewarded videos, since no code here requests them. It leaves the
// state of a running show alone.
void IronSourceProvider::VideoAvailabilityChangedEvent(bool available) {
    Log::Info(std::string("IronSourceProvider :: VideoAvailabilityChangedEvent :: ") +
              (available ? "True" : "False"));
    AdEventLog::Write(available ? "ad_loaded" : "ad_load_failed", kNet, "rewarded", "rewarded");
    if (available)
        VideoCachedSuccessfulEvent.Invoke();
    else
        VideoCachedFailEvent.Invoke();
}

void IronSourceProvider::ShowVideo(const std::string& placement) {
    Log::Info("IronSourceProvider :: ShowVideoForCoin :: " + placement);
    lastRewardedPlacement = placement;
    // The number is taken before the availability check, so a show that fails at once has its own
    // number too. The delayed steps capture it, because a newer show may have begun by the time
    // they run.
    uint64_t show = videos_.Begin();
    AdEventLog::Write("ad_show", kNet, "rewarded", "rewarded", placement);
    if (!IsVideoAvailable(placement)) {
        Log::Info("IronSourceProvider :: showRewardedVideo FAIL");
        // Put off to the end of the frame, so the caller gets back from ShowVideo before the
        // failure is handled.
        StartCoroutine(Delayed::EndOfFrame([this, show] { WaitBeforeFailVideo(show); }));
        return;
    }
    // The flags are reset before the SDK is called, so a reward left over from the previous video
    // cannot count for this one. The stored counter rises only for shows handed to the SDK and is
    // the divisor in GetVideoCancelPercent.
    isVideoShowed = true;
    GetVideoRequestEvent.Invoke();
    wasRewarded = false;
    AddToCounter("velmora_showed_video", 1);
    PlacementMediationSdk::ShowRewardedVideo(placement);
    Log::Info("IronSourceProvider :: showRewardedVideo OK");
    StartVideoTimeout(show);
}

void IronSourceProvider::RewardedVideoAdOpenedEvent() {
    Log::Info("IronSourceProvider :: RewardedVideoAdOpenedEvent");
    OnVideoDisplayed();
}

// The placement name from the SDK is only logged. The reward may come before or after the close,
// which is why the close handler waits.
void IronSourceProvider::RewardedVideoAdRewardedEvent(const std::string& placementName) {
    Log::Info("IronSourceProvider :: RewardedVideoAdRewardedEvent :: " + placementName);
    OnVideoReward();
}

void IronSourceProvider::RewardedVideoAdClosedEvent() {
    Log::Info("IronSourceProvider :: RewardedVideoAdClosedEvent");
    if (!isVideoShowed) return;  // a repeated close
    isVideoShowed = false;
    // Fixed now, not when the wait is over: if another video starts during the grace period,
    // latest() would name that one.
    uint64_t show = videos_.latest();
    AdEventLog::Write("ad_closed", kNet, "rewarded", "rewarded", lastRewardedPlacement);
    StartCoroutine(Delayed::Realtime(kRewardGraceSeconds, [this, show] { EndOfVideo(show); }));
}

// Start and end of playback change no state; the outcome is decided by the reward, close and
// failure callbacks.
void IronSourceProvider::VideoStartEvent() {
    Log::Info("IronSourceProvider :: VideoStartEvent");
}
void IronSourceProvider::VideoEndEvent() {
    Log::Info("IronSourceProvider :: VideoEndEvent");
}

void IronSourceProvider::RewardedVideoAdShowFailedEvent(const std::string& error) {
    Log::Info("IronSourceProvider :: VideoFailEvent");
    OnVideoFailedToPlay(error);
}

// [SECTION] Banner

void IronSourceProvider::ShowBanner() {
    if (isBannerCaching) return;
    // bannerShowed is the wish for a banner, read when a load finishes, while isBannerVisible
    // follows what is on screen.
    bannerShowed = true;
    if (isBannerCached) {
        isBannerVisible = true;
        AdEventLog::Write("banner_show", kNet, "banner", "banner");
        BannerShowEvent.Invoke();
        PlacementMediationSdk::DisplayBanner();
    } else {
        LoadBanner();
    }
}

void IronSourceProvider::LoadBanner() {
    // Set before the request, so that ShowBanner starts no second load while this one is running.
    isBannerCaching = true;
    isBannerCached = false;
    AdEventLog::Write("ad_request", kNet, "banner", "banner");
    PlacementMediationSdk::LoadBanner(PlacementMediationSdk::BannerSize::Smart,
                                      PlacementMediationSdk::BannerPosition::Bottom);
}

void IronSourceProvider::HideBanner() {
    // There is nothing to hide during a load, so only the wish is withdrawn; OnBannerAdLoaded then
    // puts the banner away when it arrives.
    if (isBannerCaching) {
        bannerShowed = false;
        return;
    }
    if (isBannerCached) hideBanner();
}

void IronSourceProvider::hideBanner() {
    isBannerVisible = false;
    PlacementMediationSdk::HideBanner();
    AdEventLog::Write("banner_hide", kNet, "banner", "banner");
    // Listeners hear of the hiding at the end of the frame, after the caller of HideBanner has
    // returned.
    StartCoroutine(Delayed::EndOfFrame([this] {
        Log::Info("IronSourceProvider OnBannerHide");
        BannerHideEvent.Invoke();
    }));
}

void IronSourceProvider::OnBannerAdLoaded() {
    AdEventLog::Write("ad_loaded", kNet, "banner", "banner");
    BannerShowEvent.Invoke();
    isBannerVisible = true;
    isBannerCached = true;
    isBannerCaching = false;
    if (bannerShowed) {
        AdEventLog::Write("banner_show", kNet, "banner", "banner");
        BannerShowEvent.Invoke();
    } else {
        // The banner is no longer wanted. It stays cached, so a later ShowBanner can display it
        // without a new request.
        hideBanner();
    }
}

void IronSourceProvider::OnBannerAdLoadFailed(const std::string& error) {
    // The failed banner is destroyed and its flags cleared before anyone is told, so a handler
    // sees the settled state. A new load follows only while the banner is still wanted.
    PlacementMediationSdk::DestroyBanner();
    isBannerVisible = false;
    isBannerCached = false;
    isBannerCaching = false;
    AdEventLog::Write("ad_load_failed", kNet, "banner", "banner", {}, {{"error", error}});
    BannerIsNotShownEvent.Invoke();
    if (bannerShowed) StartCoroutine(Delayed::EndOfFrame([this] { LoadBanner(); }));
}

void IronSourceProvider::OnBannerAdClicked() {
    AdEventLog::Write("ad_click", kNet, "banner", "banner");
    ClickOnBannerEvent.Invoke(kNet);
}

// [SECTION] Impressions

void IronSourceProvider::OnImpressionSuccess(const std::string& adNetwork,
                                             const std::string& adUnit,
                                             const std::string& instanceName,
                                             std::optional<double> revenue,
                                             const nlohmann::json& allData) {
    // The parameter stops only the tracker; the event log and Firebase get the impression either
    // way. The tracker receives revenue as an optional and can tell unknown from zero, while the
    // other two record a missing value as 0.0.
    if (VELMORA::GetParameter("VELMORA_DISABLE_SENDING_IMPRESSION_DATA_IS") != "TRUE" &&
        impressionTracker)
        impressionTracker->TrackImpression(allData, kNet, revenue);
    AdEventLog::Write("ad_impression", kNet, adUnit, adUnit, {},
                      {{"source", adNetwork}, {"revenue", revenue.value_or(0.0)}});
    FirebaseBinding::LogEvent("ad_impression", {{"ad_platform", std::string("ironSource")},
                                                {"ad_source", adNetwork},
                                                {"ad_format", adUnit},
                                                {"ad_unit_name", instanceName},
                                                {"currency", std::string("USD")},
                                                {"value", revenue.value_or(0.0)}});
}

}  // namespace Tessaro::HyperCasual

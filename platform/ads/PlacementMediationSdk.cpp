/*
 * Presents a simulated network as an SDK driven by one application key and placement names. Each
 * format has a single unit, built from the key by UnitFor, while placements matter only when an
 * advert is shown or checked for a cap. Relay translates network callbacks for the listener and
 * also keeps the rewarded cycle going: it loads a video after the start, a close, an expiry or a
 * failed show, and retries after a failed load. Init must store the key before the network starts,
 * as that first load depends on it. The state is shared between callers and the callback thread
 * under one mutex.
 */
#include "platform/ads/PlacementMediationSdk.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/ads/AdSimulators.h"
#include "platform/ads/SimulatedNetwork.h"

namespace Platform::Ads {
namespace {

// How long the SDK waits before it tries again to have a rewarded video ready.
constexpr double kRewardedRetrySeconds = 5.0;

// The mutex guards all the other fields and is not recursive, so UnitFor, CurrentListener and
// Capped must be called without holding it.
struct SdkState {
    std::mutex mutex;
    std::shared_ptr<PlacementMediationSdk::Listener> listener;
    std::string appKey;
    bool initialized = false;
    // Empty until SetConsent is called, which keeps "not asked yet" apart from a refusal.
    std::optional<bool> consent;
    std::map<std::string, std::string> metaData;
    std::map<std::string, std::string> segment;
    std::set<std::string> capped;
    bool clientSideCallbacks = false;
};

SdkState& S() {
    static SdkState state;
    return state;
}

// The returned copy keeps the listener alive during a callback, and the lock is already released,
// so the listener may call back into the SDK.
std::shared_ptr<PlacementMediationSdk::Listener> CurrentListener() {
    std::lock_guard lock(S().mutex);
    return S().listener;
}

// With the key "abc" the unit is "abc:" followed by the format's text, so the formats of one
// application do not collide. The key is read on each call, so a later Init changes the units used
// from then on.
std::string UnitFor(AdFormat format) {
    std::lock_guard lock(S().mutex);
    // Without an application key there is no unit: every load fails as an unknown unit.
    return S().appKey.empty() ? std::string() : S().appKey + ":" + ToString(format);
}

// Declared early because LoadRewarded and Relay call Net, while the body of Net needs the complete
// Relay type.
SimulatedNetwork& Net();

// A plain function without arguments, so it can be handed to Schedule. The unit is worked out when
// it runs, which lets a delayed retry pick up the current key.
void LoadRewarded() {
    Net().Load(AdFormat::Rewarded, UnitFor(AdFormat::Rewarded));
}

class Relay final : public ISimulatedNetworkListener {
public:
    void OnInitialized() override {
        std::string segment;
        {
            std::lock_guard lock(S().mutex);
            S().initialized = true;
            // The map is sorted by key, so the text does not depend on insertion order: level=5
            // and age=30 give "age=30;level=5". No properties at all gives "default" below.
            for (auto& [k, v] : S().segment) segment += (segment.empty() ? "" : ";") + k + "=" + v;
        }
        if (auto l = CurrentListener()) l->OnSegmentReceived(segment.empty() ? "default" : segment);
        // Outside the listener check, so the first video is loaded even when nobody is listening
        // yet.
        LoadRewarded();
    }
    void OnLoaded(AdFormat f, const std::string&) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) l->OnRewardedVideoAvailabilityChanged(true);
        if (f == AdFormat::Interstitial) l->OnInterstitialAdReady();
        if (f == AdFormat::Banner) l->OnBannerAdLoaded();
    }
    void OnLoadFailed(AdFormat f, const std::string&, const std::string& error) override {
        auto l = CurrentListener();
        // Handled before the null check so that the retry is scheduled without a listener too.
        // Each failed attempt schedules the next: a failure at second 10 leads to a new load at
        // about 15, and another failure then to one at about 20.
        if (f == AdFormat::Rewarded) {
            if (l) l->OnRewardedVideoAvailabilityChanged(false);
            Net().Schedule(kRewardedRetrySeconds, LoadRewarded);
        }
        if (!l) return;
        if (f == AdFormat::Interstitial) l->OnInterstitialAdLoadFailed(error);
        if (f == AdFormat::Banner) l->OnBannerAdLoadFailed(error);
    }
    void OnExpired(AdFormat f, const std::string&) override {
        if (f != AdFormat::Rewarded) return;
        // Unavailability is reported before the new load is requested, so the listener sees false
        // first and true once the replacement is loaded.
        if (auto l = CurrentListener()) l->OnRewardedVideoAvailabilityChanged(false);
        LoadRewarded();
    }
    void OnOpened(AdFormat f, const std::string&, const std::string&) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) {
            l->OnRewardedVideoAdOpened();
            // A video on screen can no longer be offered, so availability drops as soon as it
            // opens. It rises again through OnLoaded, after the reload that OnClosed requests.
            l->OnRewardedVideoAvailabilityChanged(false);
        }
        if (f == AdFormat::Interstitial) {
            l->OnInterstitialAdOpened();
            l->OnInterstitialAdShowSucceeded();
        }
    }
    void OnShowFailed(AdFormat f, const std::string&, const std::string&,
                      const std::string& error) override {
        auto l = CurrentListener();
        if (f == AdFormat::Rewarded) {
            if (l) l->OnRewardedVideoAdShowFailed(error);
            LoadRewarded();
        }
        if (f == AdFormat::Interstitial && l) l->OnInterstitialAdShowFailed(error);
    }
    void OnImpression(const SimulatedImpression& imp) override {
        auto l = CurrentListener();
        if (!l) return;
        PlacementMediationSdk::ImpressionData data;
        data.adNetwork = imp.demandSource;
        data.adUnit = imp.format == AdFormat::Rewarded       ? "rewarded_video"
                      : imp.format == AdFormat::Interstitial ? "interstitial"
                                                             : "banner";
        // The instance name is derived from the demand source: a source "X" gives "X bidding".
        data.instanceName = imp.demandSource + " bidding";
        data.revenue = imp.revenue;
        data.allData = imp.record;
        l->OnImpressionSuccess(data);
    }
    void OnClicked(AdFormat f, const std::string&, const std::string&) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Interstitial) l->OnInterstitialAdClicked();
        if (f == AdFormat::Banner) l->OnBannerAdClicked();
    }
    void OnVideoStarted(const std::string&, const std::string&) override {
        if (auto l = CurrentListener()) l->OnRewardedVideoAdStarted();
    }
    void OnVideoCompleted(const std::string&, const std::string&) override {
        if (auto l = CurrentListener()) l->OnRewardedVideoAdEnded();
    }
    void OnRewarded(const std::string&, const std::string& placement) override {
        // Passes on the placement name that was given to ShowRewardedVideo, so the listener can
        // tell which placement earned the reward.
        if (auto l = CurrentListener()) l->OnRewardedVideoAdRewarded(placement);
    }
    void OnClosed(AdFormat f, const std::string&, const std::string&) override {
        auto l = CurrentListener();
        if (f == AdFormat::Rewarded) {
            if (l) l->OnRewardedVideoAdClosed();
            LoadRewarded();  // the SDK keeps a video ready by itself
        }
        if (f == AdFormat::Interstitial && l) l->OnInterstitialAdClosed();
    }
};

SimulatedNetwork& Net() {
    SimulatedNetwork& n = AdSimulators::Network(PlacementMediationSdk::kNetworkName);
    // Belongs to this SDK alone, so each front end attaches its own Relay once per generation. It
    // is atomic because LoadRewarded also brings the callback thread through here.
    static std::atomic<uint64_t> bound{0};
    if (bound != AdSimulators::Generation()) {
        n.SetListener(std::make_shared<Relay>());
        n.SetBannerShowOnLoad(true);
        bound = AdSimulators::Generation();
    }
    return n;
}

bool Capped(const std::string& placement) {
    std::lock_guard lock(S().mutex);
    return S().capped.count(placement) > 0;
}

}  // namespace

void PlacementMediationSdk::SetListener(std::shared_ptr<Listener> listener) {
    std::lock_guard lock(S().mutex);
    S().listener = std::move(listener);
}

void PlacementMediationSdk::Init(const std::string& appKey) {
    {
        std::lock_guard lock(S().mutex);
        // A segment meant for OnSegmentReceived should also be set before this call, since it is
        // read when the network reports that it has started.
        S().appKey = appKey;
    }
    Net().Initialize();
}

void PlacementMediationSdk::SetConsent(bool consent) {
    std::lock_guard lock(S().mutex);
    S().consent = consent;
}
void PlacementMediationSdk::SetMetaData(const std::string& key, const std::string& value) {
    std::lock_guard lock(S().mutex);
    S().metaData[key] = value;
}
void PlacementMediationSdk::SetSegment(const std::map<std::string, std::string>& properties) {
    std::lock_guard lock(S().mutex);
    // Replaces the whole set of properties, whereas SetMetaData changes one key and keeps the
    // others.
    S().segment = properties;
}
void PlacementMediationSdk::OnApplicationPause(bool paused) {
    Net().SetPaused(paused);
}
void PlacementMediationSdk::SetClientSideCallbacks(bool on) {
    std::lock_guard lock(S().mutex);
    S().clientSideCallbacks = on;
}

void PlacementMediationSdk::LoadInterstitial() {
    Net().Load(AdFormat::Interstitial, UnitFor(AdFormat::Interstitial));
}
bool PlacementMediationSdk::IsInterstitialReady() {
    // Answers for the loaded advert only. Caps belong to placements and are asked about with
    // IsInterstitialPlacementCapped.
    return Net().IsReady(AdFormat::Interstitial, UnitFor(AdFormat::Interstitial));
}
bool PlacementMediationSdk::IsInterstitialPlacementCapped(const std::string& placement) {
    return Capped(placement);
}
void PlacementMediationSdk::ShowInterstitial(const std::string& placement) {
    if (Capped(placement)) {
        // Posted rather than called directly, so the listener is not re-entered from inside this
        // call. The listener is looked up when the callback runs, and the network is not asked to
        // show anything.
        Net().Post([] {
            if (auto l = CurrentListener()) l->OnInterstitialAdShowFailed("placement capped");
        });
        return;
    }
    Net().Show(AdFormat::Interstitial, UnitFor(AdFormat::Interstitial), placement);
}

bool PlacementMediationSdk::IsRewardedVideoAvailable() {
    return Net().IsReady(AdFormat::Rewarded, UnitFor(AdFormat::Rewarded));
}
bool PlacementMediationSdk::IsRewardedVideoPlacementCapped(const std::string& placement) {
    return Capped(placement);
}
void PlacementMediationSdk::ShowRewardedVideo(const std::string& placement) {
    if (Capped(placement)) {
        // Unlike a failure reported by the network, this one requests no new load, because the
        // video was not used.
        Net().Post([] {
            if (auto l = CurrentListener()) l->OnRewardedVideoAdShowFailed("placement capped");
        });
        return;
    }
    Net().Show(AdFormat::Rewarded, UnitFor(AdFormat::Rewarded), placement);
}

void PlacementMediationSdk::LoadBanner(BannerSize, BannerPosition) {
    Net().Load(AdFormat::Banner, UnitFor(AdFormat::Banner));
}
void PlacementMediationSdk::DisplayBanner() {
    Net().SetBannerVisible(UnitFor(AdFormat::Banner), true);
}
void PlacementMediationSdk::HideBanner() {
    Net().SetBannerVisible(UnitFor(AdFormat::Banner), false);
}
void PlacementMediationSdk::DestroyBanner() {
    Net().DestroyBanner(UnitFor(AdFormat::Banner));
}

void PlacementMediationSdk::SetPlacementCapped(const std::string& placement, bool capped) {
    // Repeating a cap or lifting one that was not set changes nothing.
    std::lock_guard lock(S().mutex);
    if (capped)
        S().capped.insert(placement);
    else
        S().capped.erase(placement);
}
std::string PlacementMediationSdk::appKey() {
    std::lock_guard lock(S().mutex);
    return S().appKey;
}
std::optional<bool> PlacementMediationSdk::consent() {
    std::lock_guard lock(S().mutex);
    return S().consent;
}
std::map<std::string, std::string> PlacementMediationSdk::metaData() {
    std::lock_guard lock(S().mutex);
    return S().metaData;
}
std::map<std::string, std::string> PlacementMediationSdk::segment() {
    std::lock_guard lock(S().mutex);
    return S().segment;
}
SimulatedNetwork* PlacementMediationSdk::network() {
    return &Net();
}
void PlacementMediationSdk::ResetState() {
    // Clearing the key makes UnitFor return an empty unit, so a retry that is still scheduled
    // cannot load for the old application. Relay stays attached and reads the fresh state.
    std::lock_guard lock(S().mutex);
    S().listener.reset();
    S().appKey.clear();
    S().initialized = false;
    S().consent.reset();
    S().metaData.clear();
    S().segment.clear();
    S().capped.clear();
    S().clientSideCallbacks = false;
}

}  // namespace Platform::Ads

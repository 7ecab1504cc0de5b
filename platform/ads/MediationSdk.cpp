/*
 * Passes static SDK calls on to a simulated network and hands that network's callbacks to one
 * registered listener. A load or show request goes through Ready() to the network returned by
 * Net(); the outcome comes back later through Relay, which picks the listener method by advert
 * format. Listener, configuration, plugin ids and consent share one SdkState behind a mutex,
 * because callers and the callback thread both reach them. InitializeSdk has to come before load
 * and show requests, which are otherwise dropped without a callback.
 */
#include "platform/ads/MediationSdk.h"

#include <atomic>
#include <mutex>

#include "engine/core/Console.h"
#include "platform/ads/AdSimulators.h"
#include "platform/ads/SimulatedNetwork.h"

namespace Platform::Ads {
namespace {

// The mutex guards all the other fields. It is not recursive, so code that holds it must not call
// CurrentListener or a public method that locks it again.
struct SdkState {
    std::mutex mutex;
    std::shared_ptr<MediationSdk::Listener> listener;
    std::optional<MediationSdk::SdkConfiguration> configuration;
    std::vector<std::string> plugins;
    bool consent = false;
};

// Built on first use, which the language makes thread-safe, so the order in which static objects
// are constructed does not matter.
SdkState& S() {
    static SdkState state;
    return state;
}

// Copies the pointer and releases the lock before the caller uses it. A listener can therefore
// call SetListener or configuration() from inside a callback without a deadlock, and it stays
// alive until that callback returns even if it has just been replaced.
std::shared_ptr<MediationSdk::Listener> CurrentListener() {
    std::lock_guard lock(S().mutex);
    return S().listener;
}

// Turns the simulated network's callbacks into this SDK's.
class Relay final : public ISimulatedNetworkListener {
public:
    void OnInitialized() override {
        std::string unit;
        {
            // The inner scope must end before CurrentListener locks the same mutex. If ResetState
            // has cleared the configuration in the meantime, the listener gets an empty unit id.
            std::lock_guard lock(S().mutex);
            if (S().configuration) unit = S().configuration->adUnitId;
        }
        if (auto l = CurrentListener()) l->OnSdkInitialized(unit);
    }
    void OnLoaded(AdFormat f, const std::string& unit) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) l->OnRewardedVideoLoaded(unit);
        if (f == AdFormat::Interstitial) l->OnInterstitialLoaded(unit);
        // The height is a fixed 50 for every banner unit.
        if (f == AdFormat::Banner) l->OnAdLoadedBanner(unit, 50);
    }
    void OnLoadFailed(AdFormat f, const std::string& unit, const std::string& error) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) l->OnRewardedVideoFailed(unit, error);
        if (f == AdFormat::Interstitial) l->OnInterstitialFailed(unit, error);
        if (f == AdFormat::Banner) l->OnAdFailedBanner(unit, error);
    }
    // Listener has no expiry method for banners, so a banner's expiry ends here.
    void OnExpired(AdFormat f, const std::string& unit) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) l->OnRewardedVideoExpired(unit);
        if (f == AdFormat::Interstitial) l->OnInterstitialExpired(unit);
    }
    void OnOpened(AdFormat f, const std::string& unit, const std::string&) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) l->OnRewardedVideoShown(unit);
        if (f == AdFormat::Interstitial) l->OnInterstitialShown(unit);
    }
    void OnShowFailed(AdFormat f, const std::string& unit, const std::string&,
                      const std::string& error) override {
        auto l = CurrentListener();
        if (!l) return;
        // This SDK reports an interstitial that cannot be shown as a failure of the unit.
        if (f == AdFormat::Rewarded) l->OnRewardedVideoFailedToPlay(unit, error);
        // A failed load arrives at the same listener method, so the listener has to remember
        // whether it was loading or showing. Rewarded videos have a separate method for each case.
        if (f == AdFormat::Interstitial) l->OnInterstitialFailed(unit, error);
    }
    void OnImpression(const SimulatedImpression& imp) override {
        auto l = CurrentListener();
        if (!l) return;
        MediationSdk::ImpressionData data;
        data.networkName = imp.demandSource;
        // Any format other than the first two is reported as "Banner", so a new AdFormat value
        // needs its own branch here.
        data.adUnitFormat = imp.format == AdFormat::Rewarded       ? "Rewarded Video"
                            : imp.format == AdFormat::Interstitial ? "Fullscreen"
                                                                   : "Banner";
        data.adUnitName = imp.unitName;
        data.adUnitId = imp.unitId;
        data.currency = imp.currency;
        data.publisherRevenue = imp.revenue;
        data.jsonRepresentation = imp.record;
        l->OnImpressionTracked(imp.unitId, data);
    }
    void OnClicked(AdFormat f, const std::string& unit, const std::string&) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Interstitial) l->OnInterstitialClicked(unit);
        if (f == AdFormat::Banner) l->OnAdClickedBanner(unit);
        // This SDK has no click callback for rewarded videos.
    }
    void OnRewarded(const std::string& unit, const std::string&) override {
        // The label and amount are constants: each reward is 1 "coins", whichever unit was
        // watched.
        if (auto l = CurrentListener()) l->OnRewardedVideoReceivedReward(unit, "coins", 1);
    }
    void OnClosed(AdFormat f, const std::string& unit, const std::string&) override {
        auto l = CurrentListener();
        if (!l) return;
        if (f == AdFormat::Rewarded) l->OnRewardedVideoClosed(unit);
        if (f == AdFormat::Interstitial) l->OnInterstitialDismissed(unit);
    }
};

// Every access to the network goes through here, so the first call after a reset attaches a new
// Relay. For example, with bound at 3 and the generation now 4, the listener is set and bound
// becomes 4; later calls skip the block until the generation changes again.
SimulatedNetwork& Net() {
    SimulatedNetwork& n = AdSimulators::Network(MediationSdk::kNetworkName);
    static std::atomic<uint64_t> bound{0};
    // The hub makes new networks on a reset; the relay is attached to each set once.
    if (bound != AdSimulators::Generation()) {
        n.SetListener(std::make_shared<Relay>());
        n.SetBannerShowOnLoad(true);  // this SDK puts a freshly loaded banner on screen
        bound = AdSimulators::Generation();
    }
    return n;
}

// Gate for load and show requests. The warning uses one key for all of them, so an early banner
// request and an early video request count as the same warning.
bool Ready() {
    if (Net().IsInitialized()) return true;
    if (Engine::Console::FirstTime("mediation-sdk:not-initialized"))
        Engine::Console::LogWarning(
            "MediationSdk: a request before the SDK was started is ignored");
    return false;
}

}  // namespace

void MediationSdk::SetListener(std::shared_ptr<Listener> listener) {
    std::lock_guard lock(S().mutex);
    S().listener = std::move(listener);
}

bool MediationSdk::IsSdkInitialized() {
    return Net().IsInitialized();
}

void MediationSdk::InitializeSdk(const SdkConfiguration& configuration) {
    {
        // The configuration is stored before the network starts because Relay::OnInitialized reads
        // the unit id from it on the callback thread.
        std::lock_guard lock(S().mutex);
        S().configuration = configuration;
    }
    Net().Initialize();
}

void MediationSdk::LoadBannerPluginsForAdUnits(const std::vector<std::string>& ids) {
    // The three plugin methods append to this one list. Ids are kept in call order, and an id
    // given twice appears twice in pluginUnits().
    std::lock_guard lock(S().mutex);
    S().plugins.insert(S().plugins.end(), ids.begin(), ids.end());
}
void MediationSdk::LoadInterstitialPluginsForAdUnits(const std::vector<std::string>& ids) {
    LoadBannerPluginsForAdUnits(ids);
}
void MediationSdk::LoadRewardedVideoPluginsForAdUnits(const std::vector<std::string>& ids) {
    LoadBannerPluginsForAdUnits(ids);
}

void MediationSdk::RequestRewardedVideo(const std::string& id, const std::string&, double, double) {
    if (Ready()) Net().Load(AdFormat::Rewarded, id);
}
bool MediationSdk::HasRewardedVideo(const std::string& id) {
    // Readiness queries go straight to the network without Ready(), so polling before the start
    // logs no warning from here.
    return Net().IsReady(AdFormat::Rewarded, id);
}
void MediationSdk::ShowRewardedVideo(const std::string& id, const std::string&) {
    // This SDK has no placement names, so the unit id also fills the placement argument; Relay
    // ignores it when it comes back.
    if (Ready()) Net().Show(AdFormat::Rewarded, id, id);
}

void MediationSdk::RequestInterstitialAd(const std::string& id, const std::string&,
                                         const std::string&) {
    if (Ready()) Net().Load(AdFormat::Interstitial, id);
}
bool MediationSdk::IsInterstitialReady(const std::string& id) {
    return Net().IsReady(AdFormat::Interstitial, id);
}
void MediationSdk::ShowInterstitialAd(const std::string& id) {
    if (Ready()) Net().Show(AdFormat::Interstitial, id, id);
}

void MediationSdk::RequestBanner(const std::string& id, BannerPosition, float, float,
                                 const std::string&, const std::string&) {
    if (Ready()) Net().Load(AdFormat::Banner, id);
}
void MediationSdk::ShowBanner(const std::string& id, bool shouldShow) {
    // Only needed to change what is on screen after a load, since Net() turns on showing at load.
    Net().SetBannerVisible(id, shouldShow);
}
void MediationSdk::DestroyBanner(const std::string& id) {
    Net().DestroyBanner(id);
}

void MediationSdk::GrantConsent() {
    std::lock_guard lock(S().mutex);
    S().consent = true;
}
void MediationSdk::RevokeConsent() {
    std::lock_guard lock(S().mutex);
    S().consent = false;
}
bool MediationSdk::CanCollectPersonalInfo() {
    std::lock_guard lock(S().mutex);
    return S().consent;
}

std::optional<MediationSdk::SdkConfiguration> MediationSdk::configuration() {
    std::lock_guard lock(S().mutex);
    return S().configuration;
}
std::vector<std::string> MediationSdk::pluginUnits() {
    std::lock_guard lock(S().mutex);
    return S().plugins;
}
SimulatedNetwork* MediationSdk::network() {
    return &Net();
}

void MediationSdk::ResetState() {
    // Only this file's state is cleared. The attached Relay stays in place and finds no listener,
    // so callbacks that arrive afterwards are dropped until SetListener is called again.
    std::lock_guard lock(S().mutex);
    S().listener.reset();
    S().configuration.reset();
    S().plugins.clear();
    S().consent = false;
}

}  // namespace Platform::Ads

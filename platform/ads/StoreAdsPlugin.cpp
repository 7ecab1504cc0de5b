/*
 * Passes the game's plug-in calls to one simulated network and turns that network's callbacks into
 * named engine messages. The unit ids given to initialize are kept in a state shared by the whole
 * process, and each load, show or query looks its id up there, so initialize has to come first: an
 * empty id makes a load fail. Net attaches the Relay that sends the notices, while banner opening
 * and closing, for which the network has no callback, are announced by the plug-in itself. The
 * registration at the end binds the methods to their names.
 */
#include "platform/ads/StoreAdsPlugin.h"

#include <array>
#include <atomic>
#include <mutex>

#include "engine/core/Messages.h"
#include "platform/NativeClassBuilder.h"
#include "platform/ads/AdSimulators.h"
#include "platform/ads/SimulatedNetwork.h"

namespace Platform::Ads {
namespace {

struct PluginState {
    std::mutex mutex;
    std::array<std::string, 3> ids;  // interstitial, video, banner
    bool testMode = false;
    bool consent = false;
};

// Built on first use, so it is ready even if reached while other static objects are still being
// constructed.
PluginState& S() {
    static PluginState state;
    return state;
}

std::string Id(int index) {
    // Returns a copy, so the lock is free again before the network takes its own. The index is not
    // checked here; unitId does that for outside callers.
    std::lock_guard lock(S().mutex);
    return S().ids[index];
}

// Engine messages are queued to the main thread; that is how the plug-in's notices travel.
void Notice(const char* name) {
    // The message body is empty: the receiver learns what happened from the name alone, not which
    // unit or which error.
    Engine::Messages::Send(StoreAdsPlugin::kProxyObjectName, name, "");
}

// Holds no state and picks a notice by format. Initialisation, expiry, impressions and video
// starts are not overridden, so they fall to the empty base methods and the game hears nothing of
// them.
class Relay final : public ISimulatedNetworkListener {
public:
    void OnLoaded(AdFormat f, const std::string&) override {
        Notice(f == AdFormat::Interstitial ? "OnInterstitialLoadSucceeded"
               : f == AdFormat::Rewarded   ? "OnVideoLoadSucceeded"
                                           : "OnBannerLoadSucceeded");
    }
    void OnLoadFailed(AdFormat f, const std::string&, const std::string&) override {
        Notice(f == AdFormat::Interstitial ? "OnInterstitialLoadFailed"
               : f == AdFormat::Rewarded   ? "OnVideoLoadFailed"
                                           : "OnBannerLoadFailed");
    }
    void OnOpened(AdFormat f, const std::string&, const std::string&) override {
        // Two names are enough here and in the failure and close notices, because the network's
        // Show returns for banners before any of these callbacks can be raised.
        Notice(f == AdFormat::Interstitial ? "OnInterstitialOpened" : "OnVideoOpened");
    }
    void OnShowFailed(AdFormat f, const std::string&, const std::string&,
                      const std::string&) override {
        Notice(f == AdFormat::Interstitial ? "OnInterstitialFailed" : "OnVideoFailed");
    }
    void OnClicked(AdFormat f, const std::string&, const std::string&) override {
        Notice(f == AdFormat::Interstitial ? "OnInterstitialClicked"
               : f == AdFormat::Rewarded   ? "OnVideoClicked"
                                           : "OnBannerClicked");
    }
    void OnVideoCompleted(const std::string&, const std::string&) override {
        Notice("OnVideoFinished");
    }
    void OnRewarded(const std::string&, const std::string&) override { Notice("OnVideoRewarded"); }
    void OnClosed(AdFormat f, const std::string&, const std::string&) override {
        Notice(f == AdFormat::Interstitial ? "OnInterstitialClosed" : "OnVideoClosed");
    }
};

// Every access to the network goes through here, so the Relay is in place before a call can raise
// a callback. It is attached again only when the generation differs from the one recorded at the
// last binding; otherwise the listener stays as it is.
SimulatedNetwork& Net() {
    SimulatedNetwork& n = AdSimulators::Network(StoreAdsPlugin::kNetworkName);
    static std::atomic<uint64_t> bound{0};
    if (bound != AdSimulators::Generation()) {
        n.SetListener(std::make_shared<Relay>());
        bound = AdSimulators::Generation();
    }
    return n;
}

}  // namespace

StoreAdsPlugin::StoreAdsPlugin() : NativeObject(kClassName) {}

std::shared_ptr<StoreAdsPlugin> StoreAdsPlugin::Shared() {
    // The script's getInstance returns this same object each time.
    static auto plugin = std::make_shared<StoreAdsPlugin>();
    return plugin;
}

void StoreAdsPlugin::initialize(const std::string& interstitialId, const std::string& videoId,
                                const std::string& bannerId) {
    std::lock_guard lock(S().mutex);
    // Only stores the ids, replacing all three together; it neither loads an advert nor starts the
    // network.
    S().ids = {interstitialId, videoId, bannerId};
}
void StoreAdsPlugin::setTestMode(bool on) {
    std::lock_guard lock(S().mutex);
    // Kept for testMode() to report; the loads and shows here do not read it, and the same holds
    // for consent.
    S().testMode = on;
}
void StoreAdsPlugin::setConsent(bool consent) {
    std::lock_guard lock(S().mutex);
    S().consent = consent;
}
void StoreAdsPlugin::loadInterstitial() {
    Net().Load(AdFormat::Interstitial, Id(0));
}
void StoreAdsPlugin::showInterstitial() {
    // The unit id also serves as the placement, since this plug-in's show call takes none.
    Net().Show(AdFormat::Interstitial, Id(0), Id(0));
}
bool StoreAdsPlugin::isInterstitialLoaded() {
    return Net().IsReady(AdFormat::Interstitial, Id(0));
}
bool StoreAdsPlugin::isInterstitialLoading() {
    return Net().IsLoading(AdFormat::Interstitial, Id(0));
}
void StoreAdsPlugin::loadRewardedVideo() {
    Net().Load(AdFormat::Rewarded, Id(1));
}
void StoreAdsPlugin::showRewardedVideo() {
    Net().Show(AdFormat::Rewarded, Id(1), Id(1));
}
bool StoreAdsPlugin::isRewardedVideoLoaded() {
    return Net().IsReady(AdFormat::Rewarded, Id(1));
}
bool StoreAdsPlugin::isRewardedVideoShown() {
    // True from the moment Show accepts the video until it closes, including while the close
    // confirmation is open. The opening notice may arrive later than this turns true.
    return Net().IsShowing(AdFormat::Rewarded);
}
void StoreAdsPlugin::loadBanner() {
    Net().Load(AdFormat::Banner, Id(2));
}
void StoreAdsPlugin::showBanner() {
    // Visibility is compared before and after because the network ignores the request when no
    // banner is loaded. The notice goes out only on a real change, and Post keeps it behind
    // callbacks already queued, such as the load's success.
    bool wasVisible = Net().IsBannerVisible(Id(2));
    Net().SetBannerVisible(Id(2), true);
    if (!wasVisible && Net().IsBannerVisible(Id(2))) Net().Post([] { Notice("OnBannerOpened"); });
}
void StoreAdsPlugin::hideBanner() {
    bool wasVisible = Net().IsBannerVisible(Id(2));
    Net().SetBannerVisible(Id(2), false);
    // No second check is needed: a visible banner is always a loaded one, so hiding it takes
    // effect. Hiding a banner that is not visible sends nothing.
    if (wasVisible) Net().Post([] { Notice("OnBannerClosed"); });
}
bool StoreAdsPlugin::isBannerLoaded() {
    return Net().IsReady(AdFormat::Banner, Id(2));
}

bool StoreAdsPlugin::testMode() {
    std::lock_guard lock(S().mutex);
    return S().testMode;
}
bool StoreAdsPlugin::consent() {
    std::lock_guard lock(S().mutex);
    return S().consent;
}
std::string StoreAdsPlugin::unitId(int index) {
    // Any index outside 0 to 2 gives an empty string instead of reading past the array.
    return index >= 0 && index < 3 ? Id(index) : std::string();
}
SimulatedNetwork* StoreAdsPlugin::network() {
    return &Net();
}
void StoreAdsPlugin::ResetState() {
    // Clears only what the game supplied; loaded adverts and the network's listener are left
    // alone.
    std::lock_guard lock(S().mutex);
    S().ids = {};
    S().testMode = false;
    S().consent = false;
}

namespace {
// The variable exists so that its initialiser runs the registration during static initialisation.
// The strings are the names callers use, so renaming a C++ method must leave them unchanged.
const bool registered =
    NativeClassBuilder<StoreAdsPlugin>(StoreAdsPlugin::kClassName)
        .StaticMethod("getInstance", [] { return StoreAdsPlugin::Shared(); })
        .Constant("ENGINE_GAME_OBJECT", std::string(StoreAdsPlugin::kProxyObjectName))
        .Method("initialize", &StoreAdsPlugin::initialize)
        .Method("setTestMode", &StoreAdsPlugin::setTestMode)
        .Method("setConsent", &StoreAdsPlugin::setConsent)
        .Method("loadInterstitial", &StoreAdsPlugin::loadInterstitial)
        .Method("showInterstitial", &StoreAdsPlugin::showInterstitial)
        .Method("isInterstitialLoaded", &StoreAdsPlugin::isInterstitialLoaded)
        .Method("isInterstitialLoading", &StoreAdsPlugin::isInterstitialLoading)
        .Method("loadRewardedVideo", &StoreAdsPlugin::loadRewardedVideo)
        .Method("showRewardedVideo", &StoreAdsPlugin::showRewardedVideo)
        .Method("isRewardedVideoLoaded", &StoreAdsPlugin::isRewardedVideoLoaded)
        .Method("isRewardedVideoShown", &StoreAdsPlugin::isRewardedVideoShown)
        .Method("loadBanner", &StoreAdsPlugin::loadBanner)
        .Method("showBanner", &StoreAdsPlugin::showBanner)
        .Method("hideBanner", &StoreAdsPlugin::hideBanner)
        .Method("isBannerLoaded", &StoreAdsPlugin::isBannerLoaded)
        .Register();
}  // namespace

}  // namespace Platform::Ads

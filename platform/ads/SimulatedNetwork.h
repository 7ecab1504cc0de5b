#pragma once
// One simulated advert network: test advert units that load after a latency and fill or fail
// as the settings say, full-screen adverts that play for real seconds (unaffected by the
// game's time scale) and end as the simulated or the real user decides, and a banner strip.
// The SDK front ends (MediationSdk, PlacementMediationSdk, StoreAdsPlugin) turn its callbacks
// into their own.
//
// Calls and Tick come from the main thread; callbacks go out on the SDK's callback thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/AdSimulatorSettings.h"

namespace Platform::Ads {

class SdkCallbackThread;

enum class AdFormat { Interstitial, Rewarded, Banner };
const char* ToString(AdFormat format);

struct SimulatedImpression {
    std::string demandSource;  // the network inside the mediation that served the advert
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    std::string unitName;
    std::string placement;
    std::string currency = "USD";
    std::optional<double> revenue;
    nlohmann::json record;  // the whole impression as the SDK reports it
};

// Every callback runs on the callback thread.
class ISimulatedNetworkListener {
public:
    virtual ~ISimulatedNetworkListener() = default;
    virtual void OnInitialized() {}
    virtual void OnLoaded(AdFormat format, const std::string& unit) {}
    virtual void OnLoadFailed(AdFormat format, const std::string& unit, const std::string& error) {}
    virtual void OnExpired(AdFormat format, const std::string& unit) {}
    virtual void OnOpened(AdFormat format, const std::string& unit, const std::string& placement) {}
    virtual void OnShowFailed(AdFormat format, const std::string& unit,
                              const std::string& placement, const std::string& error) {}
    virtual void OnImpression(const SimulatedImpression& impression) {}
    virtual void OnClicked(AdFormat format, const std::string& unit, const std::string& placement) {
    }
    virtual void OnVideoStarted(const std::string& unit, const std::string& placement) {}
    virtual void OnVideoCompleted(const std::string& unit, const std::string& placement) {}
    virtual void OnRewarded(const std::string& unit, const std::string& placement) {}
    virtual void OnClosed(AdFormat format, const std::string& unit, const std::string& placement) {}
};

// What the window shows of a full-screen advert.
struct PresentationView {
    std::string network;
    AdFormat format = AdFormat::Interstitial;
    std::string placement;
    double elapsed = 0;  // seconds on screen, pauses excluded
    double length = 0;   // the video's length, or the interstitial's countdown
    bool closeAvailable = false;
    bool confirming = false;  // a rewarded video asks whether to close without the reward
    bool completed = false;   // the video reached its end
};

class SimulatedNetwork {
public:
    // With CallbackMode::Worker every callback waits for the next Tick to be sent, so that
    // when callbacks arrive does not depend on how threads are scheduled.
    SimulatedNetwork(std::string name, NetworkSettings settings, uint64_t seed,
                     SdkCallbackThread* thread, UserMode user, CallbackMode mode);
    ~SimulatedNetwork();

    const std::string& name() const { return name_; }
    const NetworkSettings& settings() const { return settings_; }
    void SetListener(std::shared_ptr<ISimulatedNetworkListener> listener);

    // Starts the network; OnInitialized follows after a short delay.
    void Initialize();
    bool IsInitialized() const;

    // Loads an advert for the unit; a request while one is loading is merged into it, a
    // request for a unit already loaded answers OnLoaded again.
    void Load(AdFormat format, const std::string& unit);
    bool IsReady(AdFormat format, const std::string& unit) const;
    bool IsLoading(AdFormat format, const std::string& unit) const;
    // Shows the loaded advert of a full-screen unit: OnOpened, OnImpression … OnClosed, or
    // OnShowFailed.
    void Show(AdFormat format, const std::string& unit, const std::string& placement);
    bool IsShowing() const;

    // Banners: a loaded banner goes on screen when `showOnLoad` is set (some SDKs put it up
    // at once), or when made visible.
    void SetBannerShowOnLoad(bool on);
    void SetBannerVisible(const std::string& unit, bool visible);
    void DestroyBanner(const std::string& unit);
    bool IsBannerVisible(const std::string& unit) const;
    // The unit of the banner on screen, if any.
    std::optional<std::string> VisibleBanner() const;

    // The application went to background or came back: adverts on screen stop their clocks.
    void SetPaused(bool paused);

    // Main thread, once per frame, with real seconds.
    void Tick(double now);

    // The user in the window (or a test acting as one).
    std::optional<PresentationView> Presentation() const;
    void UserClick();
    // The close button: an interstitial closes once its countdown has run; a rewarded video
    // that has not reached its end asks for a confirmation first.
    void UserClose();
    void UserConfirmClose(bool close);
    // Who acts for the user: the network itself (auto) or the player in the window (manual).
    UserMode user() const { return user_; }

    // Runs `fn` on the main thread, during the first Tick at least `seconds` from now (an SDK's
    // own timers: its retries, its initialisation).
    void Schedule(double seconds, std::function<void()> fn);
    bool IsShowing(AdFormat format) const;
    // Runs `fn` on the callback thread, in order with the network's own callbacks (an SDK's
    // answers that do not come from the network, such as a capped placement).
    void Post(std::function<void()> fn);

    // Counters for tests and logs.
    int loadsRequested(AdFormat format) const;
    int showsRequested(AdFormat format) const;

private:
    struct Unit {
        bool loading = false;
        bool ready = false;
        double loadedAt = 0;
        uint64_t generation = 0;  // a load that completes for an older generation is ignored
    };
    struct Active {
        AdFormat format;
        std::string unit, placement;
        double elapsed = 0;
        double length = 0;
        bool confirming = false, completed = false, clicked = false;
        bool dropClose = false;
        double autoCloseAt = -1, autoClickAt = -1;
    };
    struct Timed {
        double at;
        uint64_t order;
        std::function<void()> fire;  // runs under the lock, on the main thread
    };

    using Call = std::function<void(ISimulatedNetworkListener&)>;
    // Sends a callback to the listener on the callback thread; `repeat` extra copies.
    void Emit(Call call, int repeat = 0);
    void After(double seconds, std::function<void()> fire);
    double Roll();
    double Between(double lo, double hi);
    Unit& UnitOf(AdFormat format, const std::string& unit);
    void CompleteLoad(AdFormat format, const std::string& unit, uint64_t generation, int index);
    void CloseActive(bool byUser);
    void StartBannerImpression(const std::string& unit);

    std::string name_;
    NetworkSettings settings_;
    SdkCallbackThread* thread_;
    UserMode user_;
    CallbackMode mode_;
    std::vector<std::function<void()>> outbox_;
    // Recursive: a timer that fires during Tick may call back into the network.
    mutable std::recursive_mutex mutex_;
    std::shared_ptr<ISimulatedNetworkListener> listener_;
    std::mt19937_64 rng_;
    double now_ = 0;
    double lastTick_ = -1;
    bool paused_ = false;
    bool initialized_ = false;
    bool initializing_ = false;
    uint64_t timedOrder_ = 0;
    std::vector<Timed> timed_;
    std::map<std::pair<int, std::string>, Unit> units_;
    std::map<int, int> loadCount_, showCount_;
    std::optional<Active> active_;
    bool bannerShowOnLoad_ = false;
    std::map<std::string, bool> bannerVisible_;
    int impressions_ = 0;
};

}  // namespace Platform::Ads

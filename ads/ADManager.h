#pragma once
// The game's side of advertising. It starts the publisher's services at its first frame,
// decides at every level change whether an interstitial may be shown (a countdown of level
// changes or a timer of real seconds, a delay for new players, a skip after a rewarded video),
// plays rewarded videos for the rewarded buttons with the game standing still behind them,
// reports their outcomes, turns the banner on when the remote configuration asks for it, and
// honours the stored switch that turns adverts off.
//
// Every pacing decision goes to the event log ("interstitial_decision") with the reason.
// The facade's outcome events are only queued to the main-thread queue from their handlers;
// the game sees them there, in the order they came.
//
// One full-screen advert is followed at a time: its outcome (or, when none comes, a real-time
// limit) ends it exactly once, restores the time scale and the sound, and tells the game.
//
// [SECTION] pacing state; [SECTION] operations; [SECTION] events

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Game {

class IAdvertFacade;

// How a rewarded video ended.
enum class RewardedOutcome { Rewarded, Failed, Closed };

class ADManager final : public Engine::Behaviour {
public:
    enum class InterstitialDisplayType : int32_t { Timer = 0, Interval = 1 };

    static constexpr int InterstitialUnlockLevel = 1;
    // Frames between two reports of the rewarded video's availability.
    static constexpr int kAvailabilityPollFrames = 60;
    // How long a full-screen advert may stay without an outcome before it is taken as ended.
    // Longer than the network adapter's own limit, so that its answer comes first.
    static constexpr float kFullscreenOutcomeLimitSeconds = 100.0f;
    // Bounds for remote and stored pacing values (a value outside is clamped and logged once).
    static constexpr int kMaxLevelInterval = 1000;
    static constexpr int kMaxTimerSeconds = 86400;

    static ADManager* Instance() { return instance_.Get(); }

    // The services the manager talks to; the publisher's facade unless a test sets another.
    // Set before the manager's first frame.
    static void SetFacade(IAdvertFacade* facade);
    static IAdvertFacade& Facade();
    // The game's count of levels won (the game manager's Level); 0 until the game sets it.
    static void SetLevelSource(std::function<int()> source);
    static int GameLevel();
    // The application's version, compared with the review-mode key; Application::version()
    // unless a test sets another.
    static void SetVersionSource(std::function<std::string()> source);

    // [SECTION] pacing state

    bool ignoreNextInterstitial = false;
    InterstitialDisplayType DisplayType() const { return displayType_; }
    void SetDisplayType(InterstitialDisplayType t) { displayType_ = t; }
    float ADTimerMax = 60.0f;
    float ADTimer = 60.0f;
    bool resetInterstitialInterval() const { return resetInterstitialInterval_; }
    void SetResetInterstitialInterval(bool on) { resetInterstitialInterval_ = on; }

    static int InterstitialIntervalMax() { return interstitialIntervalMax_; }
    static void SetInterstitialIntervalMax(int v) { interstitialIntervalMax_ = v; }
    static int InterstitialInterval() { return interstitialInterval_; }
    static void SetInterstitialInterval(int v) { interstitialInterval_ = v; }
    static int FirstSessionInterstitialInterval() { return firstSessionInterstitialInterval_; }
    static void SetFirstSessionInterstitialInterval(int v) {
        firstSessionInterstitialInterval_ = v;
    }
    static inline bool interstitialsActive = true;
    static inline bool ReviewModeActive = false;
    static inline bool bannerActive = true;

    // [SECTION] operations

    // Asked when a level is left. True when an interstitial is being shown; InterstitialADClosed
    // follows once it has closed or failed (within kFullscreenOutcomeLimitSeconds either way).
    bool OnInterstitialTrigger(const std::string& location);
    bool ShowInterstitial(const std::string& location);

    // Plays a rewarded video when one is ready. Answers the video's number (above 0), which the
    // outcome's RewardedVideoFinished carries, or 0 when nothing was played (nothing is then
    // reported and nothing changes).
    int TryPlayRewardedVideo(const std::string& location);
    bool IsRewardedVideoAvailable(const std::string& location);
    // Sends the completion event of a video that paid out.
    static void RewardReceived(const std::string& location);
    // The number of the rewarded video now playing, 0 when none.
    int RewardedVideoPlaying() const { return rewarded_.ticket; }
    bool InterstitialShowing() const { return interstitialShowing_; }

    bool AreNoAdsUnlocked() const;
    void UnlockNoAds();

    // Applies the remote configuration's pacing keys (at the first frame when it has arrived,
    // then after every successful fetch).
    void ApplyRemoteConfig();

    // [SECTION] events (main thread)

    Engine::Event<> InterstitialADClosed;
    Engine::Event<bool> RewardedVideoStatusChanged;
    // True when the reward was earned, false when the video failed; nothing when closed early.
    Engine::Event<bool> RewardedVideoCompleted;
    // Every played video ends with exactly one of these: its number and how it ended. Raised
    // right after RewardedVideoCompleted (or in its place for a video closed early).
    Engine::Event<int, RewardedOutcome> RewardedVideoFinished;
    Engine::Event<> NoAdsUnlocked;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // Tests: the process-wide pacing values back to their defaults, facade and sources cleared.
    static void ResetForTesting();

private:
    struct Pending {
        int ticket = 0;
        std::string location;
        Engine::RoutineHandle limit;
    };
    enum class InterstitialEnd { Closed, Failed, TimedOut };

    void ListenToFacade();
    void OnVideoOutcome(RewardedOutcome outcome, const char* why);
    void OnInterstitialEnded(InterstitialEnd how);
    void FinishRewarded(int ticket, RewardedOutcome outcome);
    void ResetPacingAfterReward();
    void RestoreTimeScale();
    void StartBannerActivation();
    Engine::Routine BannerActivation();
    void RequestBanner();
    void PauseSound();
    void ResumeSound();
    void LogDecision(const std::string& location, bool shown, const char* reason);
    int ClampLogged(const char* key, int value, int low, int high);
    std::optional<int> RemoteInt(const char* key);
    // Each bad value is reported once in the manager's life (the process).
    bool FirstReport(const std::string& key);

    InterstitialDisplayType displayType_ = InterstitialDisplayType::Timer;
    bool resetInterstitialInterval_ = false;

    Pending rewarded_;
    int nextTicket_ = 1;
    bool interstitialShowing_ = false;
    Engine::RoutineHandle interstitialLimit_;
    int soundPauses_ = 0;
    bool inBackground_ = false;
    Engine::RoutineHandle bannerActivation_;

    std::vector<Engine::ScopedConnection> facadeEvents_;
    Engine::ScopedConnection remoteConfig_;
    Engine::ScopedConnection bannerDisplay_;
    std::unordered_set<std::string> reported_;

    static inline Engine::Ref<ADManager> instance_;
    static inline int interstitialIntervalMax_ = 1;
    static inline int interstitialInterval_ = 0;
    static inline int firstSessionInterstitialInterval_ = 0;
};

}  // namespace Game

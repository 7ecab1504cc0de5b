/*
 * Stands between the game and an IAdvertFacade, deciding when adverts run and what has to be put
 * back when they end. Start connects the outcome handlers and applies the remote configuration;
 * after that OnInterstitialTrigger moves the countdowns and may reach ShowInterstitial, while
 * TryPlayRewardedVideo opens a numbered video. Both note the advert as in progress and start a
 * time limit before they call the facade, and the outcome handlers clear that note first, so a
 * late or repeated outcome finds nothing to end. The end of an advert reaches the game through
 * MainThreadQueue. The pacing counts are static and outlive an instance, and the interval
 * countdown is also kept in Settings.
 */
#include "ads/ADManager.h"

#include <algorithm>
#include <climits>

#include "ads/ConfigNumber.h"
#include "ads/GameAnalyticsEventManager.h"
#include "ads/IAdvertFacade.h"
#include "ads/VelmoraAdvertFacade.h"
#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Application.h"
#include "engine/io/Settings.h"

namespace Game {

using Engine::Console;
using Engine::EventLog;
using Engine::Ref;
using Engine::Routine;

namespace {

constexpr const char* kStoredInterval = "InterstitialInterval";
constexpr const char* kNoAds = "NoAds";
constexpr const char* kGeneral = "General";
// After a return from background, how long the facade has to report a video that ended
// while the game was away before the video is taken as closed.
constexpr float kBackgroundGraceSeconds = 1.0f;

// Not owned: nothing here deletes it, so whoever sets it keeps it alive while the manager uses it.
// Null selects the shared facade in Facade().
IAdvertFacade* gFacade = nullptr;
std::function<int()> gLevelSource;
std::function<std::string()> gVersionSource;

// The countdowns are not stopped at zero, so they can run far below it; the check avoids signed
// overflow, which is undefined in C++. For example 1 becomes 0, 0 becomes -1, and INT_MIN stays.
int Decrement(int v) {
    return v > INT_MIN ? v - 1 : v;
}

const char* ModeName(ADManager::InterstitialDisplayType t) {
    return t == ADManager::InterstitialDisplayType::Timer ? "Timer" : "Interval";
}

const char* OutcomeName(RewardedOutcome o) {
    switch (o) {
        case RewardedOutcome::Rewarded:
            return "rewarded";
        case RewardedOutcome::Failed:
            return "failed";
        case RewardedOutcome::Closed:
            return "closed";
    }
    // Reached only by a value outside the enumeration; it keeps the function from running off its
    // end.
    return "?";
}

}  // namespace

BILLOW_COMPONENT(ADManager);

// [SECTION] sources

void ADManager::SetFacade(IAdvertFacade* facade) {
    gFacade = facade;
}
IAdvertFacade& ADManager::Facade() {
    return gFacade ? *gFacade : VelmoraAdvertFacade::Shared();
}
void ADManager::SetLevelSource(std::function<int()> source) {
    gLevelSource = std::move(source);
}
// Without a source the level is 0, which is below InterstitialUnlockLevel, so triggers show
// nothing, and ApplyRemoteConfig treats the player as new.
int ADManager::GameLevel() {
    return gLevelSource ? gLevelSource() : 0;
}
void ADManager::SetVersionSource(std::function<std::string()> source) {
    gVersionSource = std::move(source);
}

// [SECTION] lifecycle

void ADManager::Awake() {
    // The first instance wins. A later one destroys its own game object and leaves instance_
    // alone, which is how Start and OnDestroy recognise it as the duplicate.
    if (instance_ && instance_.Get() != this) {
        Console::LogError("Tried to create a second instance of this singleton!", this);
        Engine::Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    Engine::Object::DontDestroyOnLoad(gameObject());
}

void ADManager::Start() {
    // A rejected duplicate must not get past this point, or it would connect a second set of
    // handlers to the same facade events.
    if (instance_.Get() != this) return;
    Facade().Start();
    ListenToFacade();
    // -1 stands for nothing stored, and then the static countdown keeps its present value. Other
    // values are clamped: a stored 1500 becomes 1000 and a stored -4 becomes 0.
    const int stored = Engine::Settings::GetInt(kStoredInterval, -1);
    if (stored != -1)
        interstitialInterval_ =
            ClampLogged("stored InterstitialInterval", stored, 0, kMaxLevelInterval);
    // The configuration may have arrived before this frame, in which case no event is due for it,
    // so it is applied here; the connection below covers later fetches.
    if (Facade().RemoteConfigFetched()) ApplyRemoteConfig();
    remoteConfig_ = Facade().RemoteConfigFetchedSuccessfully().Add([self = Ref<ADManager>(this)] {
        if (self) self->ApplyRemoteConfig();
    });
}

void ADManager::ListenToFacade() {
    IAdvertFacade& f = Facade();
    Ref<ADManager> self(this);
    // Dropping the old connections first keeps a repeated call from handling one outcome twice.
    // The handlers hold a Ref and test it, so an event that outlives the manager does nothing.
    facadeEvents_.clear();
    facadeEvents_.emplace_back(f.InterstitialClick().Add(
        [] { GameAnalyticsEventManager::InterstitialADClickedEvent(kGeneral); }));
    facadeEvents_.emplace_back(f.InterstitialClose().Add([self] {
        if (self) self->OnInterstitialEnded(InterstitialEnd::Closed);
    }));
    // A failure ends the advert as a close does: the game is waiting for one of them.
    facadeEvents_.emplace_back(f.InterstitialFail().Add([self] {
        if (self) self->OnInterstitialEnded(InterstitialEnd::Failed);
    }));
    facadeEvents_.emplace_back(f.VideoSuccess().Add([self] {
        if (self) self->OnVideoOutcome(RewardedOutcome::Rewarded, "reward earned");
    }));
    facadeEvents_.emplace_back(f.VideoFail().Add([self] {
        if (self) self->OnVideoOutcome(RewardedOutcome::Failed, "failed to show");
    }));
    facadeEvents_.emplace_back(f.VideoCancel().Add([self] {
        if (self) self->OnVideoOutcome(RewardedOutcome::Closed, "closed early");
    }));
}

void ADManager::Update() {
    // Unscaled time is used because a rewarded video sets the time scale to 0, which would
    // otherwise hold the interstitial timer still. The timer can end slightly below zero;
    // OnInterstitialTrigger tests for above zero.
    if (displayType_ == InterstitialDisplayType::Timer && ADTimer > 0)
        ADTimer -= Engine::Time::unscaledDeltaTime();
    // With a poll length of 60 this fires on frames 60, 120, 180 and so on, so the real time
    // between reports follows the frame rate.
    if (Engine::Time::frameCount() % kAvailabilityPollFrames == 0)
        Engine::MainThreadQueue::Post([self = Ref<ADManager>(this)] {
            if (self) self->RewardedVideoStatusChanged.Invoke(Facade().IsRewardedReady(kGeneral));
        });
}

void ADManager::OnApplicationPause(bool paused) {
    if (paused) {
        inBackground_ = true;
        return;
    }
    // A resume without an earlier pause is ignored, so the grace check starts only after a real
    // stay in the background.
    if (!inBackground_) return;
    inBackground_ = false;
    // The number is remembered so that the delayed check closes this video and not another one
    // started during the grace time.
    const int ticket = rewarded_.ticket;
    if (!ticket) return;
    // A video that ended while the game was away may have lost its outcome with it; one that is
    // still on screen goes on and reports as usual.
    StartCoroutine([](Ref<ADManager> self, int ticket) -> Routine {
        co_await Engine::Wait::SecondsRealtime(kBackgroundGraceSeconds);
        // All three must hold: the manager still exists, the same video is still waiting, and the
        // facade no longer has it on screen. An outcome that came during the wait has set the
        // ticket to 0 and fails the second test.
        if (self && self->rewarded_.ticket == ticket && !Facade().IsRewardedShowed())
            self->OnVideoOutcome(RewardedOutcome::Closed, "gone after the return from background");
    }(Ref<ADManager>(this), ticket));
}

void ADManager::OnDestroy() {
    // A duplicate leaves here, or its destruction would clear the real manager's instance_ and
    // restart the game's clock under a running video.
    if (instance_.Get() != this) return;
    instance_.Reset();
    facadeEvents_.clear();
    // Nothing is left to end the advert in progress: end it here.
    if (rewarded_.ticket) {
        // The time scale is set directly because the usual way back goes through posted callbacks
        // that need a living manager. The loop below then undoes the sound pauses still open,
        // whichever advert made them.
        rewarded_.ticket = 0;
        Engine::Time::SetTimeScale(1.0f);
    }
    interstitialShowing_ = false;
    while (soundPauses_ > 0) ResumeSound();
}

// [SECTION] interstitials

bool ADManager::OnInterstitialTrigger(const std::string& location) {
    // This refusal and the next one return before any countdown moves, so the pacing state and the
    // skip flag stay as they were until adverts are allowed again.
    if (AreNoAdsUnlocked()) {
        LogDecision(location, false, "no_ads");
        return false;
    }
    if (!interstitialsActive) {
        LogDecision(location, false, ReviewModeActive ? "review_mode" : "interstitials_inactive");
        return false;
    }
    // Stays null when no countdown objects; otherwise it holds the reason that goes to the log.
    const char* wait = nullptr;
    if (displayType_ == InterstitialDisplayType::Interval) {
        // Both counts drop at the same trigger, so they run side by side and the longer one
        // decides. With an interval of 2 and a first-session count of 3, the first two triggers
        // wait and the third passes.
        firstSessionInterstitialInterval_ = Decrement(firstSessionInterstitialInterval_);
        interstitialInterval_ = Decrement(interstitialInterval_);
        Engine::Settings::SetInt(kStoredInterval, interstitialInterval_);
        if (interstitialInterval_ > 0)
            wait = "interval_countdown";
        else if (firstSessionInterstitialInterval_ > 0)
            wait = "first_session_countdown";
        else {
            // The count is reloaded before the advert is tried, so a trigger that then finds the
            // level locked, the skip flag set or no advert ready still begins a new count. With a
            // maximum of 3 the following triggers give 2, 1 and 0, and the third one passes.
            interstitialInterval_ = interstitialIntervalMax_;
            Engine::Settings::SetInt(kStoredInterval, interstitialInterval_);
        }
    } else {
        // The first-session count is in triggers here too; both it and the timer must have run
        // out.
        firstSessionInterstitialInterval_ = Decrement(firstSessionInterstitialInterval_);
        if (firstSessionInterstitialInterval_ > 0)
            wait = "first_session_countdown";
        else if (ADTimer > 0)
            wait = "timer";
    }
    if (!wait) {
        if (GameLevel() >= InterstitialUnlockLevel && !ignoreNextInterstitial) {
            const bool shown = ShowInterstitial(location);
            // ShowInterstitial answers just true or false, so a refusal is told apart afterwards:
            // interstitialShowing_ still set means an earlier advert has not ended.
            LogDecision(
                location, shown,
                shown ? "shown" : (interstitialShowing_ ? "advert_on_screen" : "not_ready"));
            return shown;
        }
        wait = GameLevel() < InterstitialUnlockLevel ? "level_locked" : "skip_after_reward";
    }
    // The skip lasts for one trigger, whatever held that trigger back. A reward followed by a
    // trigger still in its countdown therefore uses the skip up.
    ignoreNextInterstitial = false;
    LogDecision(location, false, wait);
    return false;
}

bool ADManager::ShowInterstitial(const std::string& location) {
    // The switch is tested again because this method is public and can be called without
    // OnInterstitialTrigger. One advert at a time also keeps a single limit routine and a single
    // sound pause per interstitial.
    if (AreNoAdsUnlocked() || interstitialShowing_ || !Facade().IsInterstitialReady(location))
        return false;
    GameAnalyticsEventManager::InterstitialADShownEvent(location);
    // The flag, the sound pause and the limit must be in place before the facade is called: an
    // outcome raised inside that call would otherwise be dismissed as unexpected, and the advert
    // would then wait for its limit.
    interstitialShowing_ = true;
    PauseSound();
    // The Ref is passed as a parameter, not captured. Parameters are copied into the coroutine's
    // frame, while captures live in the temporary lambda, which is gone at the end of this
    // statement, long before the routine resumes.
    interstitialLimit_ = StartCoroutine([](Ref<ADManager> self) -> Routine {
        co_await Engine::Wait::SecondsRealtime(kFullscreenOutcomeLimitSeconds);
        if (self) self->OnInterstitialEnded(InterstitialEnd::TimedOut);
    }(Ref<ADManager>(this)));
    Facade().ShowInterstitial(location);
    return true;
}

void ADManager::OnInterstitialEnded(InterstitialEnd how) {
    // Indexed by InterstitialEnd, so the order must match the enumeration; a new value there needs
    // a name here.
    static constexpr const char* names[] = {"closed", "failed", "timed_out"};
    const char* name = names[static_cast<int>(how)];
    if (!interstitialShowing_) {
        // Not one this manager showed (or already ended): nobody waits for it.
        EventLog::Write("interstitial_end", {{"how", name}, {"expected", false}});
        return;
    }
    // Cleared before anything else, so a second outcome for the same advert takes the unexpected
    // path above and neither resumes the sound nor tells the game again.
    interstitialShowing_ = false;
    // On a timeout the caller is the limit routine itself, at its last step, so it is left to
    // finish.
    if (how != InterstitialEnd::TimedOut) interstitialLimit_.Stop();
    if (how == InterstitialEnd::TimedOut)
        Console::LogWarning("ADManager: the interstitial reported no outcome in time");
    EventLog::Write("interstitial_end", {{"how", name}, {"expected", true}});
    // Posted, so that the game's listeners do not run inside the facade's callback. Sound comes
    // back first, so listeners of InterstitialADClosed can already play some.
    Engine::MainThreadQueue::Post([self = Ref<ADManager>(this)] {
        if (!self) return;
        self->ResumeSound();
        self->InterstitialADClosed.Invoke();
    });
}

void ADManager::LogDecision(const std::string& location, bool shown, const char* reason) {
    // Leaves early so that the fields, among them a call to the level source, are not gathered
    // when nobody records them.
    if (!EventLog::IsOpen()) return;
    EventLog::Write("interstitial_decision", {{"location", location},
                                              {"shown", shown},
                                              {"reason", reason},
                                              {"mode", ModeName(displayType_)},
                                              {"interval", interstitialInterval_},
                                              {"intervalMax", interstitialIntervalMax_},
                                              {"firstSession", firstSessionInterstitialInterval_},
                                              {"timer", ADTimer},
                                              {"level", GameLevel()}});
}

// [SECTION] rewarded videos

bool ADManager::IsRewardedVideoAvailable(const std::string&) {
    return Facade().IsRewardedReady(kGeneral);
}

int ADManager::TryPlayRewardedVideo(const std::string& location) {
    Console::Log("{AD INFO} - Try Play Video");
    if (rewarded_.ticket) {
        // A second video over the first would leave one of them without its outcome.
        Console::Log("{AD INFO} - A video is already playing");
        return 0;
    }
    if (!Facade().IsRewardedReady(kGeneral)) return 0;
    GameAnalyticsEventManager::RewardedADShownEvent(location);
    Console::Log("{AD INFO} - Play Video");
    // Changes begin only after both refusals above, which is why an answer of 0 leaves nothing to
    // restore.
    Engine::Time::SetTimeScale(0.0f);
    rewarded_.ticket = nextTicket_++;
    rewarded_.location = location;
    // Kept in a local because an outcome raised inside ShowRewarded sets rewarded_.ticket back to
    // 0, and the caller still needs the number to match RewardedVideoFinished.
    const int ticket = rewarded_.ticket;
    PauseSound();
    rewarded_.limit = StartCoroutine([](Ref<ADManager> self, int ticket) -> Routine {
        // Real seconds are needed here: the time scale is 0 while the video plays, so a wait in
        // game time would not advance.
        co_await Engine::Wait::SecondsRealtime(kFullscreenOutcomeLimitSeconds);
        if (self && self->rewarded_.ticket == ticket)
            self->OnVideoOutcome(RewardedOutcome::Closed, "no outcome in time");
    }(Ref<ADManager>(this), ticket));
    EventLog::Write("rewarded_play", {{"ticket", ticket}, {"location", location}});
    Facade().ShowRewarded(location);
    return ticket;
}

// Sends the analytics event and nothing else. OnVideoOutcome does not call it, so the event
// depends on the caller that grants the reward.
void ADManager::RewardReceived(const std::string& location) {
    GameAnalyticsEventManager::RewardedADCompletedEvent(location);
}

void ADManager::OnVideoOutcome(RewardedOutcome outcome, const char* why) {
    const int ticket = rewarded_.ticket;
    if (!ticket) {
        // No video of this manager is waiting (a repeat, or one it did not start): it pays
        // nothing and changes nothing.
        EventLog::Write("rewarded_outcome",
                        {{"outcome", OutcomeName(outcome)}, {"why", why}, {"expected", false}});
        return;
    }
    // Clearing the ticket makes the first outcome the one that counts. A cancel after a success,
    // or the time limit after either, then finds 0 and stops above.
    rewarded_.ticket = 0;
    if (rewarded_.limit.IsRunning()) rewarded_.limit.Stop();
    EventLog::Write("rewarded_outcome", {{"ticket", ticket},
                                         {"location", rewarded_.location},
                                         {"outcome", OutcomeName(outcome)},
                                         {"why", why},
                                         {"expected", true}});
    FinishRewarded(ticket, outcome);
}

// Builds the steps that end a video as small callbacks and posts them in an order that depends on
// the outcome. Each holds a Ref and tests it when it runs, since the manager may be destroyed
// between posting and running.
void ADManager::FinishRewarded(int ticket, RewardedOutcome outcome) {
    using Engine::MainThreadQueue;
    Ref<ADManager> self(this);
    auto status = [self] {
        if (self) self->RewardedVideoStatusChanged.Invoke(false);
    };
    auto completed = [self, ticket](bool rewarded) {
        return [self, ticket, rewarded] {
            if (!self) return;
            // Runs for a failed video as well as a rewarded one, but not for one closed early. It
            // comes before the events so that listeners see the new pacing values.
            if (self->resetInterstitialInterval_) self->ResetPacingAfterReward();
            self->RewardedVideoCompleted.Invoke(rewarded);
            self->RewardedVideoFinished.Invoke(
                ticket, rewarded ? RewardedOutcome::Rewarded : RewardedOutcome::Failed);
        };
    };
    // Works without the manager too. The ticket is already 0 by now, so OnDestroy would no longer
    // reset the time scale, and the game would stay frozen if this step gave up.
    auto restore = [self] {
        if (self)
            self->RestoreTimeScale();
        else
            Engine::Time::SetTimeScale(1.0f);
    };
    switch (outcome) {
        case RewardedOutcome::Rewarded:
            // Posted first, yet the clock restarts only at the end of the frame in which it runs,
            // so listeners called in that same frame still see a time scale of 0.
            MainThreadQueue::Post(restore);
            MainThreadQueue::Post(status);
            MainThreadQueue::Post(completed(true));
            break;
        case RewardedOutcome::Failed:
            MainThreadQueue::Post([] {
                Console::LogWarning("HandleRewardedAdFailedToShow event received with message: ");
            });
            MainThreadQueue::Post(status);
            MainThreadQueue::Post(completed(false));
            MainThreadQueue::Post(restore);
            break;
        // An early close raises no RewardedVideoCompleted, so a listener that needs to hear of
        // every ending has to use RewardedVideoFinished.
        case RewardedOutcome::Closed:
            MainThreadQueue::Post(status);
            MainThreadQueue::Post(restore);
            MainThreadQueue::Post([self, ticket] {
                if (self) self->RewardedVideoFinished.Invoke(ticket, RewardedOutcome::Closed);
            });
            break;
    }
}

void ADManager::ResetPacingAfterReward() {
    // Puts back whichever wait the display type uses and skips the next trigger. The countdown is
    // changed in memory here; Settings follows at the next trigger that counts in Interval mode.
    interstitialInterval_ = interstitialIntervalMax_;
    ADTimer = ADTimerMax;
    ignoreNextInterstitial = true;
}

void ADManager::RestoreTimeScale() {
    ResumeSound();
    // Not owned by the manager: the game must run again even if the manager goes first.
    Engine::Routines::Start([]() -> Routine {
        co_await Engine::Wait::EndOfFrame();
        Engine::Time::SetTimeScale(1.0f);
        EventLog::Write("time_scale", {{"value", 1.0}});
    }());
}

// The count lets an interstitial and a rewarded video overlap: each pause is matched by one
// resume, and OnDestroy can undo those still open.
void ADManager::PauseSound() {
    ++soundPauses_;
    Engine::Audio::PauseAll();
}

void ADManager::ResumeSound() {
    // An extra resume is dropped, so Audio is not resumed more often than this manager paused it.
    if (soundPauses_ <= 0) return;
    --soundPauses_;
    Engine::Audio::ResumeAll();
}

// [SECTION] remote configuration and banner

bool ADManager::FirstReport(const std::string& key) {
    return reported_.insert(key).second;
}

// Answers no value both for an absent key and for text that is not a number; callers then leave
// their setting unchanged. The second case is reported.
std::optional<int> ADManager::RemoteInt(const char* key) {
    std::string text = Facade().RemoteValue(key);
    if (text.empty()) return std::nullopt;
    std::string error;
    auto n = ConfigNumber::ParseInt(text, &error);
    if (!n && FirstReport(std::string("parse:") + key + "=" + text)) {
        Console::LogWarning("ADManager: remote value " + std::string(key) + " " + error +
                            "; the value stays as it was");
        EventLog::Write("ads_config_problem", {{"key", key}, {"value", text}, {"problem", error}});
    }
    return n;
}

int ADManager::ClampLogged(const char* key, int value, int low, int high) {
    // Low must not be above high, as std::clamp requires. With bounds 0 to 1000, 1500 gives 1000,
    // -4 gives 0 and 7 passes unchanged without a report.
    const int clamped = std::clamp(value, low, high);
    if (clamped != value && FirstReport(std::string("clamp:") + key)) {
        Console::LogWarning("ADManager: " + std::string(key) + " " + std::to_string(value) +
                            " is outside " + std::to_string(low) + ".." + std::to_string(high) +
                            "; " + std::to_string(clamped) + " is used");
        EventLog::Write("ads_config_problem", {{"key", key},
                                               {"value", std::to_string(value)},
                                               {"problem", "clamped"},
                                               {"used", clamped}});
    }
    return clamped;
}

void ADManager::ApplyRemoteConfig() {
    IAdvertFacade& f = Facade();
    // The two switches default in opposite ways: an absent key leaves interstitials on but the
    // reset after a reward off. The comparison is exact, so any text other than "false" counts as
    // on.
    interstitialsActive = f.RemoteValue("interstitials_active") != "false";
    resetInterstitialInterval_ = f.RemoteValue("reset_interstitial_interval") == "true";
    // The delay for new players is set only while no level has been won. A fetch that arrives
    // later leaves the running count alone.
    if (GameLevel() == 0)
        if (auto n = RemoteInt("interstitial_first_show_at_placement"))
            firstSessionInterstitialInterval_ =
                ClampLogged("interstitial_first_show_at_placement", *n, 0, kMaxLevelInterval);
    if (f.RemoteValue("interstitial_display_type") == "timer") {
        displayType_ = InterstitialDisplayType::Timer;
        if (auto n = RemoteInt("interstitial_time_interval")) {
            ADTimerMax = static_cast<float>(
                ClampLogged("interstitial_time_interval", *n, 0, kMaxTimerSeconds));
            // Each fetch that carries a valid time restarts the running timer from the full value.
            ADTimer = ADTimerMax;
        }
    } else {
        displayType_ = InterstitialDisplayType::Interval;
        if (auto n = RemoteInt("interstitial_interval")) {
            interstitialIntervalMax_ =
                ClampLogged("interstitial_interval", *n, 0, kMaxLevelInterval);
            // The maximum changes at once, but a countdown already stored goes on, so a restart or
            // a new fetch does not lengthen or shorten the current wait.
            if (Engine::Settings::GetInt(kStoredInterval, -1) == -1)
                interstitialInterval_ = interstitialIntervalMax_;
        }
    }
    const std::string review = f.RemoteValue("review_mode");
    const std::string version = gVersionSource ? gVersionSource() : Engine::Application::version();
    // An absent key is no version: it never turns the review mode on.
    const bool reviewMode = !review.empty() && review != "0" && review == version;
    // Written before the review branch below, so interstitialsActive shows what the remote key
    // asked for, not the value review mode then forces.
    EventLog::Write("ads_pacing_config", {{"mode", ModeName(displayType_)},
                                          {"interstitialsActive", interstitialsActive},
                                          {"resetAfterReward", resetInterstitialInterval_},
                                          {"intervalMax", interstitialIntervalMax_},
                                          {"interval", interstitialInterval_},
                                          {"firstSession", firstSessionInterstitialInterval_},
                                          {"timerMax", ADTimerMax},
                                          {"reviewMode", reviewMode},
                                          {"banners", f.RemoteValue("banners_active") == "true"}});
    if (reviewMode) {
        interstitialsActive = false;
        bannerActive = false;
        ReviewModeActive = true;
        f.HideBanner();
    } else if (f.RemoteValue("banners_active") == "true") {
        StartBannerActivation();
    }
}

void ADManager::StartBannerActivation() {
    // A fetch that arrives while the routine is still polling must not start a second one, or the
    // banner would be requested twice.
    if (bannerActivation_.IsRunning()) return;
    bannerActivation_ = StartCoroutine(BannerActivation());
}

// Asks again every half real second until the facade is ready, with no limit on the number of
// tries. Real time keeps it going while a video holds the time scale at 0.
Routine ADManager::BannerActivation() {
    while (!Facade().BannerMechanismReady()) co_await Engine::Wait::SecondsRealtime(0.5f);
    RequestBanner();
}

void ADManager::RequestBanner() {
    // Tested at this point because adverts may have been turned off, or review mode turned on,
    // while BannerActivation was waiting.
    if (AreNoAdsUnlocked() || !bannerActive) return;
    // One handler however often the configuration arrives: each would send the event again.
    bannerDisplay_ = Facade().BannerDisplay().Add([] {
        bannerActive = true;
        GameAnalyticsEventManager::BannerADShownEvent();
    });
    EventLog::Write("banner_request", {{"from", "ADManager"}});
    Facade().ShowBanner();
}

bool ADManager::AreNoAdsUnlocked() const {
    return Engine::Settings::GetInt(kNoAds, 0) == 1;
}

void ADManager::UnlockNoAds() {
    // Stored before the event is raised, so a listener that asks AreNoAdsUnlocked already gets
    // true.
    Engine::Settings::SetInt(kNoAds, 1);
    NoAdsUnlocked.Invoke();
    bannerActive = false;
    // A banner left up after the player turned adverts off would be a plain wrong result.
    Facade().HideBanner();
}

// Statics outlive the instance, so they are put back by hand. The countdown and the no-adverts
// switch in Settings are not touched, and a test that depends on them has to clear them itself.
void ADManager::ResetForTesting() {
    if (ADManager* m = instance_.Get()) Engine::Object::DestroyImmediate(m->gameObject());
    instance_.Reset();
    interstitialIntervalMax_ = 1;
    interstitialInterval_ = 0;
    firstSessionInterstitialInterval_ = 0;
    interstitialsActive = true;
    ReviewModeActive = false;
    bannerActive = true;
    gFacade = nullptr;
    gLevelSource = nullptr;
    gVersionSource = nullptr;
}

}  // namespace Game

/*
 * Runs a button that offers a rewarded video. Once the advert manager exists, its availability
 * reports become the button status, which is mirrored in the animator's flags and passed to
 * listeners. A press waits a moment, asks the manager to play and keeps the ticket it returns; the
 * finish event with that ticket decides whether the reward is paid. While a ticket is held,
 * further presses are ignored.
 */
#include "ads/RewardedADButton.h"

#include "ads/ADManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Game {

using Engine::Ref;
using Engine::Routine;

BILLOW_COMPONENT(RewardedADButton);

const char* ToString(RewardedADButtonStatus status) {
    switch (status) {
        case RewardedADButtonStatus::Basic:
            return "Basic";
        case RewardedADButtonStatus::Rewarded:
            return "Rewarded";
        case RewardedADButtonStatus::WaitingRewarded:
            return "WaitingRewarded";
        case RewardedADButtonStatus::NoConnection:
            return "NoConnection";
    }
    return "?";
}

void RewardedADButton::Reflect(Engine::FieldVisitor& v) {
    v.Field("OnADViewCompleted", OnADViewCompleted);
    v.Field("reviewModeDisplayObject", reviewModeDisplayObject);
    v.Field("anim", anim);
    v.Field("ADLocation", ADLocation);
    v.Field("singleUse", singleUse);
}

void RewardedADButton::Awake() {
    // An animator already assigned is kept; the lookup on the same object only fills a gap.
    if (!anim) anim = GetComponent<Engine::Animator>();
    RegisterMessage("OnButtonClicked", [this](const std::string&) { OnButtonClicked(); });
}

void RewardedADButton::Start() {
    waitForManager_ = StartCoroutine(WaitForManager());
}

// Waits as long as it takes for a manager, then subscribes and sets the first status itself, since
// the event tells only of later changes.
Routine RewardedADButton::WaitForManager() {
    co_await Engine::Wait::Until([] { return ADManager::Instance() != nullptr; });
    ADManager* manager = ADManager::Instance();
    // Keeps OnEnable from starting this wait again, which would repeat the subscription.
    managerFound_ = true;
    availability_ = manager->RewardedVideoStatusChanged.Add(
        [self = Ref<RewardedADButton>(this)](bool available) {
            if (self) self->RewardedVideoIsAvailable(available);
        });
    // Reachability matters only for this first status. Later reports choose between Rewarded and
    // WaitingRewarded, so NoConnection lasts until the first of them.
    if (manager->IsRewardedVideoAvailable(ADLocation))
        SetButtonStatus(RewardedADButtonStatus::Rewarded);
    else if (Engine::Application::internetReachability() !=
             Engine::NetworkReachability::NotReachable)
        SetButtonStatus(RewardedADButtonStatus::WaitingRewarded);
    else
        SetButtonStatus(RewardedADButtonStatus::NoConnection);
}

void RewardedADButton::RewardedVideoIsAvailable(bool available) {
    SetButtonStatus(available ? RewardedADButtonStatus::Rewarded
                              : RewardedADButtonStatus::WaitingRewarded);
}

// The status is stored even when the animator's object is inactive and cannot take the flag;
// RefreshLook sets it from here later. Listeners are told on each call, also when the status is
// the same as before.
void RewardedADButton::SetButtonStatus(RewardedADButtonStatus status) {
    buttonStatus_ = status;
    if (anim && anim->gameObject()->activeInHierarchy())
        anim->SetBool("Ready", status == RewardedADButtonStatus::Rewarded);
    OnStatusUpdated(status);
}

void RewardedADButton::OnStatusUpdated(RewardedADButtonStatus status) {
    StatusUpdated.Invoke(status);
}

// Also covers a null animator, so RefreshLook can use it unchecked; call RefreshLook only after
// this has returned true.
bool RewardedADButton::ActiveAndReady() const {
    return gameObject()->activeInHierarchy() && anim && anim->isInitialized() &&
           anim->gameObject()->activeInHierarchy();
}

void RewardedADButton::RefreshLook() {
    anim->SetBool("Active", isActive);
    anim->SetBool("NoThanks", noThanksStatus);
    // An animator switched on again starts from its defaults; the readiness it showed before
    // is known here and need not wait for the next availability report.
    anim->SetBool("Ready", buttonStatus_ == RewardedADButtonStatus::Rewarded);
}

void RewardedADButton::SetButtonActiveStatus(bool status, bool noThanks) {
    if (anim) anim->SetEnabled(status);
    SetEnabled(status);
    // Stored whether or not the animator is ready, so that RefreshLook can apply them once it is.
    isActive = status;
    noThanksStatus = noThanks;
    if (ADManager::ReviewModeActive && reviewModeDisplayObject)
        reviewModeDisplayObject->SetActive(status);
    if (ActiveAndReady()) {
        anim->SetBool("Active", status);
        anim->SetBool("NoThanks", status);
        anim->SetBool("Ready", buttonStatus_ == RewardedADButtonStatus::Rewarded);
    }
}

void RewardedADButton::OnEnable() {
    if (ADManager::ReviewModeActive && reviewModeDisplayObject)
        reviewModeDisplayObject->SetActive(true);
    // A button switched off before the advert manager was found never learnt of it.
    if (started() && !managerFound_ && !waitForManager_.IsRunning())
        waitForManager_ = StartCoroutine(WaitForManager());
    if (ActiveAndReady()) {
        RefreshLook();
    } else if (!delayActivateStatus.IsRunning()) {
        // The animator may not be initialized yet when the button is enabled, so the look is set
        // later. The running check keeps quick off and on switching from piling up waits.
        delayActivateStatus = StartCoroutine(DelayedRefresh());
    }
}

Routine RewardedADButton::DelayedRefresh() {
    co_await Engine::Wait::Until([this] { return ActiveAndReady(); });
    RefreshLook();
}

// Acts only when the animator shows the button as both active and ready, so a press counts only if
// the player could see the offer. An unassigned animator therefore means that no press is taken.
void RewardedADButton::OnButtonClicked() {
    if (!canActivate || !enabled() || !anim) return;
    if (!anim->GetBool("Active") || !anim->GetBool("Ready")) return;
    ADManager* manager = ADManager::Instance();
    if (buttonStatus_ != RewardedADButtonStatus::Rewarded &&
        !(manager && manager->IsRewardedVideoAvailable(ADLocation)))
        return;
    // Its video is on screen: the press belongs to nothing.
    if (waitingTicket_) return;
    anim->SetBool("Pressed", true);
    // Presses during the delay find the routine running and start nothing, so one video is
    // requested however often the player taps.
    if (!delayActivateRoutine.IsRunning()) {
        Engine::EventLog::Write("rewarded_button",
                                {{"location", ADLocation}, {"event", "pressed"}});
        delayActivateRoutine = StartCoroutine(PressToPlay());
    }
}

// Waits in real time, so a paused or slowed game does not hold up the press. The manager is looked
// up again after the wait because it may have gone, and its answer overrides the availability seen
// at the press.
Routine RewardedADButton::PressToPlay() {
    co_await Engine::Wait::SecondsRealtime(kPressSeconds);
    if (anim) anim->SetBool("Pressed", false);
    ADManager* manager = ADManager::Instance();
    if (!manager) co_return;
    const int ticket = manager->TryPlayRewardedVideo(ADLocation);
    if (!ticket) {
        // The video went away in the meantime: nothing plays, nothing to wait for.
        Engine::EventLog::Write("rewarded_button",
                                {{"location", ADLocation}, {"event", "nothing_played"}});
        co_return;
    }
    // A ticket is never 0 here, so 0 can stand for "not waiting" in OnVideoFinished and
    // OnButtonClicked.
    waitingTicket_ = ticket;
    finished_ = manager->RewardedVideoFinished.Add(
        [self = Ref<RewardedADButton>(this)](int t, RewardedOutcome outcome) {
            if (self) self->OnVideoFinished(t, outcome);
        });
}

// The manager's finish event reaches each waiting button: one holding ticket 7 ignores the finish
// of ticket 8 and goes on waiting.
void RewardedADButton::OnVideoFinished(int ticket, RewardedOutcome outcome) {
    if (ticket != waitingTicket_) return;  // another button's video
    // Cleared before the outcome is handled, so the button can be pressed again after an unpaid
    // video.
    waitingTicket_ = 0;
    finished_.Disconnect();
    const bool paid = outcome == RewardedOutcome::Rewarded;
    Engine::EventLog::Write(
        "rewarded_button",
        {{"location", ADLocation}, {"event", paid ? "paid" : "not_paid"}, {"ticket", ticket}});
    // An unpaid view does not use up a single-use button; canActivate stays as it was and the
    // player may try again.
    if (!paid) return;
    // The button's own listeners run before the manager's general reward notice, and both before
    // the button is used up.
    OnRewardedADCompleted();
    ADManager::RewardReceived(ADLocation);
    if (singleUse) {
        OnRewardedADNoUsesLeft();
        // Set after the no-uses event, so a listener of that event cannot keep the button usable
        // by setting the flag itself.
        canActivate = false;
    }
}

// Two separate groups are told, in this order: the handlers held in the reflected field, then
// those added to the event in code.
void RewardedADButton::OnRewardedADCompleted() {
    Engine::InvokeAll(OnADViewCompleted);
    RewardedADCompleted.Invoke();
}

void RewardedADButton::OnRewardedADNoUsesLeft() {
    RewardedButtonNoUses.Invoke();
}

void RewardedADButton::OnDestroy() {
    availability_.Disconnect();
    finished_.Disconnect();
}

}  // namespace Game

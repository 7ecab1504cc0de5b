#pragma once
// The one component behind every button that offers a reward for watching a video. It shows
// through its animation controller whether a video is ready ("Ready"), whether its screen has
// it on ("Active", "NoThanks") and a short press ("Pressed"); a press plays the video through
// the advert manager, and a video that paid out tells the screen (OnADViewCompleted first,
// then RewardedADCompleted). The screen decides what the reward is.
//
// A press plays at most one video and that video pays at most once: the button follows only
// the video it started, and stops following it whatever its outcome (paid, failed or closed
// early). Presses while its video plays are ignored.
//
// Content binds a button's click to the message "OnButtonClicked" on this object, and the
// screen's reward handlers to OnADViewCompleted; code may listen to RewardedADCompleted.
//
//     rewarded->SetButtonActiveStatus(true);          // the screen is shown
//     c = rewarded->RewardedADCompleted.Add([this] { PayBonus(); });

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/ui/PersistentCall.h"

namespace Engine {
class Animator;
class GameObject;
}  // namespace Engine

namespace Game {

enum class RewardedOutcome;

enum class RewardedADButtonStatus : int32_t {
    Basic = 0,            // before the first check
    Rewarded = 1,         // a video is ready
    WaitingRewarded = 2,  // no video ready yet
    NoConnection = 3,     // no video and no network at the first check
};

const char* ToString(RewardedADButtonStatus status);

class RewardedADButton : public Engine::Behaviour {
public:
    // How long the press shows before the video starts (real seconds).
    static constexpr float kPressSeconds = 0.2f;

    Engine::Event<> RewardedADCompleted;
    Engine::Event<> RewardedButtonNoUses;
    // Bound in content: the screen's reward handlers, called first when a video paid out.
    std::vector<Engine::PersistentCall> OnADViewCompleted;
    Engine::Ref<Engine::GameObject> reviewModeDisplayObject;
    Engine::Ref<Engine::Animator> anim;
    std::string ADLocation = "UNDEFINED";
    bool singleUse = false;
    bool canActivate = true;
    bool isActive = false;
    bool noThanksStatus = false;
    Engine::Event<RewardedADButtonStatus> StatusUpdated;

    RewardedADButtonStatus buttonStatus() const { return buttonStatus_; }
    // The number of the video this button waits for, 0 when none.
    int waitingForVideo() const { return waitingTicket_; }

    // The owning screen switches the button on (when shown) and off (when hidden).
    void SetButtonActiveStatus(bool status, bool noThanksStatus = false);
    // The button's press.
    void OnButtonClicked();

    void Reflect(Engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

protected:
    virtual void OnRewardedADCompleted();
    virtual void OnRewardedADNoUsesLeft();
    virtual void OnStatusUpdated(RewardedADButtonStatus status);

private:
    bool ActiveAndReady() const;
    void RefreshLook();
    void SetButtonStatus(RewardedADButtonStatus status);
    void RewardedVideoIsAvailable(bool available);
    void OnVideoFinished(int ticket, RewardedOutcome outcome);
    Engine::Routine WaitForManager();
    Engine::Routine DelayedRefresh();
    Engine::Routine PressToPlay();

    RewardedADButtonStatus buttonStatus_ = RewardedADButtonStatus::Basic;
    Engine::RoutineHandle delayActivateStatus;
    Engine::RoutineHandle delayActivateRoutine;
    Engine::RoutineHandle waitForManager_;
    int waitingTicket_ = 0;
    bool managerFound_ = false;
    Engine::ScopedConnection availability_;
    Engine::ScopedConnection finished_;
};

}  // namespace Game

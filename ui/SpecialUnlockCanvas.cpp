/*
 * Offers the special level and passes the player's one answer to the GameManager: declining
 * withdraws the offer, a completed video starts the level. The handlers are reached through
 * messages registered by name in Awake, and answered_ lets the first answer of each showing win.
 * Activate and Deactivate leave the animation to the base class.
 */
#include "ui/SpecialUnlockCanvas.h"

#include "ads/RewardedADButton.h"
#include "engine/anim/Animator.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "game/GameManager.h"
#include "platform/Haptics.h"

namespace Game {
using namespace Engine;

void SpecialUnlockCanvas::Awake() {
    RegisterMessage("OnNoThanksPressed", [this](const std::string&) { OnNoThanksPressed(); });
    RegisterMessage("OnRewardedADCompleted",
                    [this](const std::string&) { OnRewardedADCompleted(); });
    // Completes HideAnimated, which leaves the object on while the exit plays; without this
    // handler the object would stay active afterwards.
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { gameObject()->SetActive(false); });
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

void SpecialUnlockCanvas::OnNoThanksPressed() {
    if (answered_) return;
    answered_ = true;
    Platform::Haptics::Selection();
    if (GameManager* gm = GameManager::Instance()) gm->SetSpecialUnlockActivationStatus(false);
}

void SpecialUnlockCanvas::OnRewardedADCompleted() {
    // A reward arriving after "no thanks", or a second one, must not start the level.
    if (answered_) return;
    answered_ = true;
    Platform::Haptics::Light();
    if (GameManager* gm = GameManager::Instance()) gm->ActivateSpecialLevel();
}

void SpecialUnlockCanvas::Activate() {
    // The same object serves every showing, so the last answer has to be forgotten here or both
    // handlers would ignore the player.
    answered_ = false;
    ShowAnimated(anim.Get());
    if (RewardedADButton* b = adButton.Get()) b->SetButtonActiveStatus(true, false);
}

void SpecialUnlockCanvas::Deactivate() {
    if (RewardedADButton* b = adButton.Get()) b->SetButtonActiveStatus(false, false);
    HideAnimated(anim.Get());
}

void SpecialUnlockCanvas::Reflect(FieldVisitor& v) {
    v.Field("anim", anim);
    v.Field("adButton", adButton);
    v.Field("noThanksButton", noThanksButton);
}

BILLOW_COMPONENT(SpecialUnlockCanvas);

}  // namespace Game

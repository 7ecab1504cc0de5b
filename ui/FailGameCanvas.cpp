/*
 * Offers two ways on from a failed level, and both end in GameManager reloading it. Retry keeps
 * the level, a finished video moves it up by one first. They share answered_, so the first answer
 * taken shuts out the other.
 */
#include "ui/FailGameCanvas.h"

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

void FailGameCanvas::Awake() {
    RegisterMessage("OnRetryPressed", [this](const std::string&) { OnRetryPressed(); });
    RegisterMessage("OnSkipADCompleted", [this](const std::string&) { OnSkipADCompleted(); });
    // Deactivate only starts the exit animation; the object is switched off here, when that has
    // finished.
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { gameObject()->SetActive(false); });
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

void FailGameCanvas::OnRetryPressed() {
    // Nothing in this class clears answered_, so one object takes one answer.
    if (answered_) return;
    answered_ = true;
    Platform::Haptics::Selection();
    EventLog::Write("fail_answer", {{"answer", "retry"}, {"level", GameManager::Level()}});
    if (GameManager* gm = GameManager::Instance()) gm->ReloadLevel();
}

void FailGameCanvas::OnSkipADCompleted() {
    if (answered_) return;  // one video, one skip
    answered_ = true;
    // The new level must be set before ReloadLevel, and the log below reads it afterwards: a skip
    // from 7 is written with 8, a retry of 7 with 7.
    GameManager::SetLevel(GameManager::Level() + 1);
    // Static, so it would otherwise outlast the reload.
    GameManager::specialLevelObject.reset();
    EventLog::Write("fail_answer", {{"answer", "skip"}, {"level", GameManager::Level()}});
    if (GameManager* gm = GameManager::Instance()) gm->ReloadLevel();
}

void FailGameCanvas::Activate() {
    ShowAnimated(anim.Get());
    if (RewardedADButton* b = adButton.Get()) b->SetButtonActiveStatus(true, false);
}

void FailGameCanvas::Deactivate() {
    if (RewardedADButton* b = adButton.Get()) b->SetButtonActiveStatus(false, false);
    HideAnimated(anim.Get());
}

void FailGameCanvas::Reflect(FieldVisitor& v) {
    v.Field("adButton", adButton);
    v.Field("retryButton", retryButton);
    v.Field("anim", anim);
}

BILLOW_COMPONENT(FailGameCanvas);

}  // namespace Game

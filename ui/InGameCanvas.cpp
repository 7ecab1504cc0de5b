/*
 * Shows the level number and how far the attached player has come toward the finish line.
 * AttachToCharacter records the starting point, and LateUpdate turns the player's position into a
 * fill amount from there.
 */
#include "ui/InGameCanvas.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/FinishLineControl.h"
#include "game/GameManager.h"
#include "game/PlayerControl.h"

namespace Game {
using namespace Engine;

void InGameCanvas::Awake() {
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { gameObject()->SetActive(false); });
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

void InGameCanvas::Start() {
    UICanvasElement::Start();
    // The stored counter starts at zero: level 0 reads "LEVEL 1".
    if (Text* t = levelText.Get()) t->SetText("LEVEL " + std::to_string(GameManager::Level() + 1));
}

void InGameCanvas::AttachToCharacter(PlayerControl* player) {
    attachedPlayer = player;
    // The zero point of the bar, so attach the player while it stands at its start. Passing null
    // leaves startZ alone and stops the bar where it is.
    if (player) startZ = player->transform()->position().z;
}

void InGameCanvas::SetToBonus() {
    if (bonusObject) bonusObject->SetActive(true);
    if (progressionParent) progressionParent->SetActive(false);
}

void InGameCanvas::LateUpdate() {
    // Looked up each frame, so the finish line may appear after this screen does.
    FinishLineControl* finish = FinishLineControl::Instance();
    if (!attachedPlayer || !finish || !fillBar) return;
    const float span = finish->transform()->position().z - startZ;
    // Avoids dividing by zero and a bar that runs backwards. With a start at 10, a finish at 210
    // and the player at 60, the fill is 50 / 200 = 0.25.
    if (span <= 0) return;
    fillBar->SetFillAmount((attachedPlayer->transform()->position().z - startZ) / span);
}

void InGameCanvas::Activate() {
    ShowAnimated(anim.Get());
}

void InGameCanvas::Deactivate() {
    HideAnimated(anim.Get());
}

void InGameCanvas::Reflect(FieldVisitor& v) {
    v.Field("fillBar", fillBar);
    v.Field("anim", anim);
    v.Field("levelText", levelText);
    v.Field("bonusObject", bonusObject);
    v.Field("progressionParent", progressionParent);
    v.Field("startZ", startZ);
}

BILLOW_COMPONENT(InGameCanvas);

}  // namespace Game

#include "ui/InGameCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "game/FinishLineControl.h"
#include "game/GameManager.h"
#include "game/PlayerControl.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

void InGameCanvas::Awake() {
    Build();
}

void InGameCanvas::Build() {
    if (built_) return;
    built_ = true;
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "In-Game Canvas", 5);
    RectTransform* top =
        UIFactory::CreateRect(canvas->transform(), "Top", {0, -190}, {1080, 200}, {0.5f, 1.0f});
    RectTransform* progression =
        UIFactory::CreateRect(top->transform(), "Progression", {0, 0}, {1080, 200});
    progressionParent = progression->gameObject();
    levelText = UIStyle::CreateLabel(progression->transform(), "Level", {0, 40}, {800, 110},
                                     "LEVEL 1", 84, UIStyle::Shade(UIStyle::Accent(), 0.7f));
    UIStyle::CreatePanel(progression->transform(), "Bar Back", {0, -55}, {640, 56},
                         Color(1, 1, 1, 0.9f));
    fillBar = UIFactory::CreateFillBar(progression->transform(), "Bar Fill", {0, -55}, {600, 26},
                                       UIStyle::Accent(), 0.0f);
    RectTransform* bonus = UIFactory::CreateRect(top->transform(), "Bonus", {0, 0}, {1080, 200});
    UIStyle::CreateLabel(bonus->transform(), "Bonus Title", {0, 20}, {900, 130}, "BONUS LEVEL",
                         UIStyle::kTitleSize, UIStyle::Gold());
    UIStyle::CreateLabel(bonus->transform(), "Bonus Hint", {0, -70}, {900, 80}, "catch every gem!",
                         UIStyle::kBodySize);
    bonusObject = bonus->gameObject();
    bonus->gameObject()->SetActive(false);
}

void InGameCanvas::Start() {
    UIStyle::SetLabel(levelText.Get(), "LEVEL " + std::to_string(GameManager::Level() + 1));
}

void InGameCanvas::AttachToCharacter(PlayerControl* player) {
    attachedPlayer = player;
    if (player) startZ = player->transform()->position().z;
}

void InGameCanvas::SetToBonus() {
    Build();
    if (bonusObject) bonusObject->SetActive(true);
    if (progressionParent) progressionParent->SetActive(false);
}

void InGameCanvas::LateUpdate() {
    FinishLineControl* finish = FinishLineControl::Instance();
    if (!attachedPlayer || !finish || !fillBar) return;
    const float span = finish->transform()->position().z - startZ;
    if (span <= 0) return;
    fillBar->SetFillAmount((attachedPlayer->transform()->position().z - startZ) / span);
}

void InGameCanvas::Activate() {
    gameObject()->SetActive(true);
}

void InGameCanvas::Deactivate() {
    gameObject()->SetActive(false);
}

BILLOW_COMPONENT(InGameCanvas);

}  // namespace Game

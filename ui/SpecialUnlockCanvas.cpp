#include "ui/SpecialUnlockCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIFactory.h"
#include "game/GameManager.h"
#include "platform/Haptics.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

void SpecialUnlockCanvas::Awake() {
    Build();
}

void SpecialUnlockCanvas::Build() {
    if (built_) return;
    built_ = true;
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "Special Canvas", 30);
    Transform* c = canvas->transform();
    auto* dim =
        UIFactory::CreateImage(c, "Dim", {0, 0}, {1080, 1920}, Color(0.1f, 0.05f, 0.2f, 0.5f));
    UIFactory::Stretch(dim->rectTransform());
    UIStyle::CreateLabel(c, "Title", {0, 420}, {1000, 160}, "SPECIAL LEVEL", 110, UIStyle::Gold());
    UIStyle::CreateLabel(c, "Hint", {0, 280}, {1000, 90}, "a golden world is waiting",
                         UIStyle::kBodySize);
    noThanksButton = UIStyle::CreateButton(c, "No Thanks", {0, -480}, {560, 170}, "NO THANKS",
                                           Color(0.6f, 0.55f, 0.7f, 1));
    noThanksButton->onClick.Add([self = Ref<SpecialUnlockCanvas>(this)] {
        if (self) self->OnNoThanksPressed();
    });
}

void SpecialUnlockCanvas::OnNoThanksPressed() {
    Platform::Haptics::Selection();
    if (GameManager* gm = GameManager::Instance()) gm->SetSpecialUnlockActivationStatus(false);
}

void SpecialUnlockCanvas::OnRewardedADCompleted() {
    Platform::Haptics::Light();
    if (GameManager* gm = GameManager::Instance()) gm->ActivateSpecialLevel();
}

void SpecialUnlockCanvas::Activate() {
    gameObject()->SetActive(true);
    Build();
}

void SpecialUnlockCanvas::Deactivate() {
    gameObject()->SetActive(false);
}

BILLOW_COMPONENT(SpecialUnlockCanvas);

}  // namespace Game

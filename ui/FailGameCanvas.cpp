#include "ui/FailGameCanvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"
#include "game/GameManager.h"
#include "platform/Haptics.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

void FailGameCanvas::Awake() {
    Build();
}

void FailGameCanvas::Build() {
    if (built_) return;
    built_ = true;
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "Fail Canvas", 30);
    auto* dim = UIFactory::CreateImage(canvas->transform(), "Dim", {0, 0}, {1080, 1920},
                                       Color(0.2f, 0.05f, 0.15f, 0.45f));
    UIFactory::Stretch(dim->rectTransform());
    content_ = UIFactory::CreateRect(canvas->transform(), "Content", {0, 0}, {1080, 1920});
    Transform* c = content_->transform();
    UIStyle::CreateLabel(c, "Title", {0, 380}, {1000, 180}, "OUCH!", 150,
                         Color(1.0f, 0.45f, 0.4f, 1));
    UIStyle::CreateLabel(c, "Hint", {0, 220}, {1000, 90}, "mind the cutters", UIStyle::kBodySize);
    retryButton =
        UIStyle::CreateButton(c, "Retry", {0, -420}, {620, 190}, "TRY AGAIN", UIStyle::Accent());
    retryButton->onClick.Add([self = Ref<FailGameCanvas>(this)] {
        if (self) self->OnRetryPressed();
    });
}

void FailGameCanvas::OnRetryPressed() {
    Platform::Haptics::Selection();
    if (GameManager* gm = GameManager::Instance()) gm->ReloadLevel();
}

void FailGameCanvas::Activate() {
    gameObject()->SetActive(true);
    Build();
    shownFor_ = 0;
}

void FailGameCanvas::Deactivate() {
    gameObject()->SetActive(false);
}

void FailGameCanvas::Update() {
    shownFor_ += Time::unscaledDeltaTime();
    const float pop = UIStyle::PopScale(shownFor_);
    if (content_) content_->transform()->SetLocalScale({pop, pop, 1});
}

BILLOW_COMPONENT(FailGameCanvas);

}  // namespace Game

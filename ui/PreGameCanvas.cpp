#include "ui/PreGameCanvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"
#include "game/GameManager.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

void PreGameCanvas::Awake() {
    Build();
}

void PreGameCanvas::Build() {
    if (built_) return;
    built_ = true;
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "Start Canvas", 10);
    content_ = UIFactory::CreateRect(canvas->transform(), "Content", {0, 0}, {1080, 1920});
    UIFactory::Stretch(content_.Get());
    tapHint_ = UIFactory::CreateRect(content_->transform(), "Tap Hint", {0, -560}, {900, 200});
    UIStyle::CreateLabel(tapHint_->transform(), "Tap", {0, 40}, {900, 140}, "TAP TO PLAY",
                         UIStyle::kTitleSize);
    UIStyle::CreateLabel(tapHint_->transform(), "Drag", {0, -70}, {900, 80}, "then drag to steer",
                         UIStyle::kBodySize, Color(1, 1, 1, 0.9f));
    strip_ = UIFactory::CreateRect(content_->transform(), "World Strip", {0, 560}, {900, 120});
}

void PreGameCanvas::RefreshStrip() {
    if (!strip_) return;
    for (int i = strip_->transform()->childCount() - 1; i >= 0; --i)
        Object::Destroy(strip_->transform()->GetChild(i)->gameObject());
    const int world = GameManager::WorldColorsOn();
    const int count = GameManager::WorldColorCount();
    const int64_t s = int64_t(world) * GameManager::TotalWorldColorCount;
    auto details = GameManager::GetLevelDetailsForLevel(s, s + 7);
    auto circle = SpriteAtlas::Default()->Find("circle");
    const float step = 112;
    for (size_t i = 0; i < details.size(); ++i) {
        const float x = (float(i) - 3.5f) * step;
        const bool now = int(i) == count;
        const bool past = int(i) < count;
        const Color face = now    ? UIStyle::Accent()
                           : past ? UIStyle::Shade(UIStyle::Accent(), 1.45f)
                                  : Color(1, 1, 1, 0.55f);
        const float size = now ? 96 : 70;
        UIFactory::CreateImage(strip_->transform(), "Slot Edge", {x, -6}, {size, size},
                               Color(0.2f, 0.1f, 0.25f, 0.25f), circle)
            ->raycastTarget = false;
        Image* slot =
            UIFactory::CreateImage(strip_->transform(), "Slot", {x, 0}, {size, size}, face, circle);
        slot->raycastTarget = false;
        if (now) currentSlot_ = slot->rectTransform();
        const char* mark = details[i] == LevelDetails::BonusLevel       ? "B"
                           : details[i] == LevelDetails::SpecialPresent ? "★"
                           : details[i] == LevelDetails::Present        ? "♥"
                                                                        : "";
        if (*mark)
            UIFactory::CreateText(slot->transform(), "Mark", {0, 2}, {size, size}, mark, 48,
                                  now ? Color::White() : UIStyle::Ink());
        if (i + 1 < details.size())
            UIFactory::CreateImage(strip_->transform(), "Link", {x + step / 2, 0}, {step - 80, 10},
                                   Color(1, 1, 1, 0.6f))
                ->raycastTarget = false;
    }
}

void PreGameCanvas::Activate() {
    gameObject()->SetActive(true);
    Build();
    RefreshStrip();
    shownFor_ = 0;
}

void PreGameCanvas::Deactivate() {
    gameObject()->SetActive(false);
}

void PreGameCanvas::Update() {
    shownFor_ += Time::unscaledDeltaTime();
    const float pop = UIStyle::PopScale(shownFor_);
    if (content_) content_->transform()->SetLocalScale({pop, pop, 1});
    if (tapHint_) {
        const float pulse = 1.0f + 0.06f * std::sin(float(Time::unscaledTime()) * 5.0f);
        tapHint_->transform()->SetLocalScale({pulse, pulse, 1});
    }
    if (currentSlot_) {
        const float pulse = 1.0f + 0.1f * std::sin(float(Time::unscaledTime()) * 4.0f);
        currentSlot_->transform()->SetLocalScale({pulse, pulse, 1});
    }
}

BILLOW_COMPONENT(PreGameCanvas);

}  // namespace Game

#include "ui/ConstantCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "game/Coin.h"
#include "game/ResourceManager.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "store/MoneyConverter.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

void ConstantCanvas::Awake() {
    instance_ = this;
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "Coin Canvas", 20);
    canvasRoot_ = canvas->transform();
    RectTransform* pill = UIFactory::CreateRect(canvas->transform(), "Coin Pill", {-36, -48},
                                                {340, 110}, {1.0f, 1.0f});
    pill_ = pill->transform();
    UIStyle::CreatePanel(pill->transform(), "Pill", {20, 0}, {340, 104},
                         Color(0.2f, 0.1f, 0.3f, 0.45f))
        ->raycastTarget = false;
    Image* icon = UIFactory::CreateImage(pill->transform(), "Coin Icon", {-130, 4}, {112, 112},
                                         Color::White(), SpriteAtlas::Default()->Find("coin"));
    icon->raycastTarget = false;
    coinTargetTransform = icon->transform();
    valueText = UIStyle::CreateLabel(pill->transform(), "Value", {50, 0}, {240, 100}, "0", 72,
                                     Color::White(), TextAlignment::Left);
}

void ConstantCanvas::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
    coinConnection_.Disconnect();
}

void ConstantCanvas::Start() {
    StartCoroutine([](Ref<ConstantCanvas> self) -> Routine {
        co_await Wait::Until([] { return CurrencyManager::Instance() != nullptr; });
        if (!self) co_return;
        CurrencyManager* currency = CurrencyManager::Instance();
        self->coinConnection_ = currency->CoinChanged.Add([self](int v) {
            if (self) self->ShowBalance(v);
        });
        self->ShowBalance(currency->Coins());
    }(Ref<ConstantCanvas>(this)));
}

void ConstantCanvas::ShowBalance(int value) {
    targetBalance_ = value;
    if (!haveBalance_) {
        shownBalance_ = float(value);
        haveBalance_ = true;
    }
}

void ConstantCanvas::Update() {
    if (coinVibeTimer > 0) coinVibeTimer -= Time::deltaTime();
    // The number counts toward the balance rather than jumping to it.
    if (std::fabs(shownBalance_ - float(targetBalance_)) > 0.01f) {
        const float step = std::max(1.0f, std::fabs(float(targetBalance_) - shownBalance_) * 6.0f *
                                              Time::unscaledDeltaTime());
        shownBalance_ = Mathf::MoveTowards(shownBalance_, float(targetBalance_), step);
    }
    UIStyle::SetLabel(valueText.Get(), MoneyConverter::ReturnIdleMoneyString(
                                           int(std::lround(shownBalance_)), 2, ""));
    if (bounce_ > 0) bounce_ = std::max(0.0f, bounce_ - Time::unscaledDeltaTime() * 4.0f);
    if (pill_) {
        const float s = 1.0f + 0.18f * std::sin(bounce_ * Mathf::PI);
        pill_->SetLocalScale({s, s, 1});
    }
}

std::vector<Coin*> ConstantCanvas::SpawnCoins(int totalPayout, Vector3 position, bool giveSpeed) {
    std::vector<Coin*> out;
    const int n = std::min(int(std::ceil(double(totalPayout) * 0.5)), 20);
    if (n <= 0) return out;
    ResourceManager* pools = ResourceManager::Instance();
    if (!pools) return out;
    for (int i = 0; i < n; ++i) {
        GameObject* go = pools->SpawnFromPool("UICoin", position);
        if (!go) break;
        go->transform()->SetParent(canvasRoot_.Get());
        go->transform()->SetPosition(position);
        if (Coin* coin = go->GetComponent<Coin>()) {
            if (giveSpeed) coin->Launch();
            out.push_back(coin);
        }
    }
    return out;
}

void ConstantCanvas::TryVibeCoin() {
    bounce_ = 1.0f;
    if (coinVibeTimer > 0) return;
    coinVibeTimer = 0.025f;
    Platform::Haptics::Light();
}

BILLOW_COMPONENT(ConstantCanvas);

}  // namespace Game

/*
 * Keeps the coin counter in step with the player's balance and plays the effects around it. Start
 * subscribes to the currency manager, whose changes reach ShowBalance; that only sets a target,
 * and Update moves the shown number towards it frame by frame. SpawnCoins and TryVibeCoin add
 * flying coins, a bounce and haptics without touching the balance.
 */
#include "ui/ConstantCanvas.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/Coin.h"
#include "game/ResourceManager.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "store/MoneyConverter.h"

namespace Game {
using namespace Engine;

void ConstantCanvas::Awake() {
    instance_ = this;
}

void ConstantCanvas::OnDestroy() {
    // Clears the instance only if it is still this canvas, so one that has already taken its place
    // stays registered.
    if (instance_.Get() == this) instance_.Reset();
    coinConnection_.Disconnect();
}

void ConstantCanvas::Start() {
    UICanvasElement::Start();
    StartCoroutine([](Ref<ConstantCanvas> self) -> Routine {
        co_await Wait::Until([] { return CurrencyManager::Instance() != nullptr; });
        // The canvas may have been destroyed during the wait, so the reference is tested before
        // use.
        if (!self) co_return;
        CurrencyManager* currency = CurrencyManager::Instance();
        self->coinConnection_ = currency->CoinChanged.Add([self](int v) {
            if (self) self->ShowBalance(v);
        });
        // The subscription brings only later changes, so the present balance is shown once by
        // hand.
        self->ShowBalance(currency->Coins());
    }(Ref<ConstantCanvas>(this)));
}

void ConstantCanvas::ShowBalance(int value) {
    targetBalance_ = value;
    // The first balance appears at once; later ones are counted towards.
    if (!haveBalance_) {
        shownBalance_ = float(value);
        haveBalance_ = true;
    }
}

int ConstantCanvas::ShownBalance() const {
    return int(std::lround(shownBalance_));
}

void ConstantCanvas::Update() {
    if (coinVibeTimer > 0) coinVibeTimer -= Time::deltaTime();
    const float dt = Time::unscaledDeltaTime();
    if (std::fabs(shownBalance_ - float(targetBalance_)) > 0.01f) {
        // Covers six times the gap per second, but at least one coin a frame. At 60 frames a
        // second a gap of 1000 moves by 100, while a gap of 5 gives 0.5, raised to 1.
        const float step =
            std::max(1.0f, std::fabs(float(targetBalance_) - shownBalance_) * 6.0f * dt);
        shownBalance_ = Mathf::MoveTowards(shownBalance_, float(targetBalance_), step);
        // Limits the sound to about one tick per 0.06 seconds while the number moves.
        tickTimer_ -= dt;
        if (tickTimer_ <= 0) {
            Audio::PlayEffect("coin_count");
            tickTimer_ = 0.06f;
        }
    }
    if (Text* t = valueText.Get()) {
        std::string shown = MoneyConverter::ReturnIdleMoneyString(ShownBalance(), 2, "");
        if (t->text() != shown) t->SetText(std::move(shown));
    }
    if (bounce_ > 0) bounce_ = std::max(0.0f, bounce_ - dt * 4.0f);
    if (Transform* b = bounceTarget.Get()) {
        // As bounce_ falls from 1 to 0 in a quarter of a second, the sine rises and returns, so
        // the scale goes from 1 to 1.18 and back.
        const float s = 1.0f + 0.18f * std::sin(bounce_ * Mathf::PI);
        // Only a change: the counter at rest leaves its screen unchanged.
        if (const Vector3 v{s, s, 1}; !(b->localScale() == v)) b->SetLocalScale(v);
    }
}

std::vector<Coin*> ConstantCanvas::SpawnCoins(int totalPayout, Vector3 position, bool giveSpeed) {
    std::vector<Coin*> out;
    // One coin for every two paid, rounded up and at most 20: 5 gives 3, 100 gives 20. The 64-bit
    // sum cannot overflow, and zero or less gives no coins.
    const int n = int(std::min<int64_t>((int64_t(totalPayout) + 1) / 2, 20));
    if (n <= 0) return out;
    ResourceManager* pools = ResourceManager::Instance();
    if (!pools) return out;
    for (int i = 0; i < n; ++i) {
        GameObject* go = pools->SpawnFromPool("UICoin", position);
        // When the pool has nothing to give, the coins made so far are still returned.
        if (!go) break;
        go->transform()->SetParent(transform());
        // Set again after the change of parent, so the coin sits at the requested point.
        go->transform()->SetPosition(position);
        if (Coin* coin = go->GetComponent<Coin>()) {
            if (giveSpeed) coin->Launch();
            out.push_back(coin);
        }
    }
    if (!out.empty()) Audio::PlayEffect("coin_fly");
    return out;
}

void ConstantCanvas::TryVibeCoin() {
    // Each call restarts the bounce, but the haptic pulse is held back until 0.025 seconds have
    // passed since the last.
    bounce_ = 1.0f;
    if (coinVibeTimer > 0) return;
    coinVibeTimer = 0.025f;
    Platform::Haptics::Light();
}

void ConstantCanvas::Reflect(FieldVisitor& v) {
    v.Field("valueText", valueText);
    v.Field("coinTargetTransform", coinTargetTransform);
    v.Field("coinVibeTimer", coinVibeTimer);
    v.Field("bounceTarget", bounceTarget);
}

BILLOW_COMPONENT(ConstantCanvas);

}  // namespace Game

#include "ui/EndGameCanvas.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "game/Coin.h"
#include "game/GameManager.h"
#include "game/MultiplierHoopControl.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "ui/ConstantCanvas.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

namespace {
// The payout waits this long (real seconds) at most for its coins to reach the counter.
constexpr float kPayoutWaitLimit = 4.0f;
}  // namespace

void EndGameCanvas::Awake() {
    Build();
}

void EndGameCanvas::Build() {
    if (built_) return;
    built_ = true;
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "Win Canvas", 30);
    auto* dim = UIFactory::CreateImage(canvas->transform(), "Dim", {0, 0}, {1080, 1920},
                                       Color(0.25f, 0.1f, 0.3f, 0.35f));
    UIFactory::Stretch(dim->rectTransform());
    content_ = UIFactory::CreateRect(canvas->transform(), "Content", {0, 0}, {1080, 1920});
    Transform* c = content_->transform();
    UIStyle::CreateLabel(c, "Title", {0, 560}, {1000, 160}, "LEVEL COMPLETE!", 104,
                         UIStyle::Gold());
    UIStyle::CreatePanel(c, "Card", {0, 60}, {820, 620}, UIStyle::Paper());
    UIFactory::CreateText(c, "Gems Caption", {0, 290}, {700, 70}, "gems", 52, UIStyle::Ink());
    gemsText =
        UIFactory::CreateText(c, "Gems", {0, 210}, {700, 90}, "<sprite=0> 0", 72, UIStyle::Ink());
    multiplierText =
        UIFactory::CreateText(c, "Multiplier", {0, 100}, {700, 110}, "x1", 96, UIStyle::Accent());
    UIFactory::CreateText(c, "Total Caption", {0, -10}, {700, 70}, "total", 52, UIStyle::Ink());
    totalText = UIFactory::CreateText(c, "Total", {0, -110}, {760, 130}, "<sprite=0> 0", 110,
                                      UIStyle::Ink());
    nextButton =
        UIStyle::CreateButton(c, "Next", {0, -520}, {560, 180}, "NEXT", UIStyle::Positive());
    nextButton->onClick.Add([self = Ref<EndGameCanvas>(this)] {
        if (self) self->OnNextButtonPressed();
    });
}

void EndGameCanvas::Activate() {
    gameObject()->SetActive(true);
    Build();
    shownFor_ = 0;
    CurrencyManager* currency = CurrencyManager::Instance();
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    int gems = collected;
    if (MultiplierHoopControl* hoop = MultiplierHoopControl::MultiplierReached()) {
        multiplier = std::max(1, hoop->MultiplierValue());
        gems = collected / multiplier;
    }
    if (multiplierText) multiplierText->SetText("x" + std::to_string(multiplier));
    if (gemsText) gemsText->SetText("<sprite=0> " + std::to_string(gems));
    currentTotal = 0;
    targetTotal = collected;
}

void EndGameCanvas::Deactivate() {
    // The win screen stays up until the reload; only the manager's other states hide it.
    gameObject()->SetActive(false);
}

void EndGameCanvas::Update() {
    shownFor_ += Time::unscaledDeltaTime();
    const float pop = UIStyle::PopScale(shownFor_);
    if (content_) content_->transform()->SetLocalScale({pop, pop, 1});
    if (shownFor_ < 0.35f) return;  // counting starts when the screen has arrived
    if (std::fabs(currentTotal - float(targetTotal)) > 0.0f) {
        currentTotal = Mathf::Lerp(currentTotal, float(targetTotal), Time::deltaTime() * 2.0f);
        if (std::fabs(currentTotal - float(targetTotal)) < 0.5f) currentTotal = float(targetTotal);
        if (totalText)
            totalText->SetText("<sprite=0> " + std::to_string(std::lround(currentTotal)));
    }
}

void EndGameCanvas::OnNextButtonPressed() {
    if (payoutRunning_) return;
    Platform::Haptics::Selection();
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    CurrencyManager* currency = CurrencyManager::Instance();
    // Each gem was credited when collected; the hoop's bonus is what its lock added.
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    const int bonus = multiplier > 1 ? collected - collected / multiplier : 0;
    if (bonus <= 0) {
        gm->RestartGame();
        return;
    }
    StartCoroutine(DelayRestartLevel(bonus));
}

Routine EndGameCanvas::DelayRestartLevel(int numCoins) {
    payoutRunning_ = true;
    coinsWaiting_.clear();
    if (CurrencyManager* currency = CurrencyManager::Instance()) currency->IncrementCoin(numCoins);
    if (ConstantCanvas* counter = ConstantCanvas::Instance(); counter && totalText) {
        const Vector3 at = totalText->transform()->position();
        const float spread = float(Screen::width()) * 0.05f;
        for (int i = 0; i < 20; ++i) {
            const float a = Random::Range(0.0f, 2.0f * Mathf::PI);
            const float r = std::sqrt(Random::value());
            Vector3 p{at.x + std::cos(a) * r * spread, at.y + std::sin(a) * r * spread, 0};
            for (Coin* coin : counter->SpawnCoins(1, p, true)) coinsWaiting_.emplace_back(coin);
        }
    }
    const double until = Time::realtimeSinceStartup() + kPayoutWaitLimit;
    co_await Wait::Until([this, until] {
        if (Time::realtimeSinceStartup() >= until) return true;
        for (auto& c : coinsWaiting_)
            if (c && c->gameObject()->activeInHierarchy() && !c->claimed) return false;
        return true;
    });
    if (GameManager* gm = GameManager::Instance()) gm->RestartGame();
}

BILLOW_COMPONENT(EndGameCanvas);

}  // namespace Game

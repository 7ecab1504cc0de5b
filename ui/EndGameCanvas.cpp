/*
 * Shows what a won level earned and pays it out. Activate fills in the gems and leaves the total
 * at zero, the end of the entrance animation sets the target, and Update counts up to it. The next
 * button and the finished x3 video both lead to StartPayout, whose routine credits the coins,
 * launches the flying ones and then restarts through GameManager; with nothing to pay, the next
 * button restarts directly. The sums come from AmountsFor alone, and payoutStarted_ closes both
 * ways in once either has been taken.
 */
#include "ui/EndGameCanvas.h"

#include <algorithm>
#include <cmath>

#include "ads/RewardedADButton.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/Coin.h"
#include "game/GameManager.h"
#include "game/MultiplierHoopControl.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "ui/ConstantCanvas.h"

namespace Game {
using namespace Engine;

namespace {
// The payout waits this long (real seconds) at most for its coins to reach the counter.
constexpr float kPayoutWaitLimit = 4.0f;

std::string Amount(int64_t n) {
    return "<sprite=0> " + std::to_string(n);
}
}  // namespace

// With 60 collected through a x3 hoop, gems are 60 / 3 = 20, the total 60 and the payout 40;
// tripled, the total is 180 and the payout 160. Without a hoop nothing was multiplied, so gems
// equal the 60 collected and an untripled payout is 0.
EndGameCanvas::Amounts EndGameCanvas::AmountsFor(int collected, int multiplier, bool hoopReached,
                                                 bool tripled) {
    Amounts a;
    a.gems = hoopReached && multiplier > 0 ? collected / multiplier : collected;
    // Widened before multiplying, since three times a large int could overflow; the cap then
    // brings it back into int range.
    const int64_t total = tripled ? int64_t(collected) * 3 : collected;
    a.total = int(std::min<int64_t>(total, CurrencyManager::kMaxCoins));
    a.payout = std::max(0, a.total - a.gems);
    return a;
}

void EndGameCanvas::Awake() {
    RegisterMessage("OnEntranceAnimationCompleted",
                    [this](const std::string&) { OnEntranceAnimationCompleted(); });
    // Taken but left without effect: unlike on the other screens, the end of the exit animation
    // must not switch this object off, because the payout routine runs on it.
    RegisterMessage("OnExitAnimationCompleted", [](const std::string&) {});
    RegisterMessage("OnNextButtonPressed", [this](const std::string&) { OnNextButtonPressed(); });
    RegisterMessage("OnCollectx3Completed", [this](const std::string&) { OnCollectx3Completed(); });
}

void EndGameCanvas::Activate() {
    ShowAnimated(anim.Get());
    if (RewardedADButton* x3 = collectx3Button.Get()) {
        x3->gameObject()->SetActive(true);
        x3->SetButtonActiveStatus(true, false);
    }
    CurrencyManager* currency = CurrencyManager::Instance();
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    // Cleared first, so without a reached hoop AmountsFor ignores whatever value multiplier holds.
    hoopReached_ = false;
    if (MultiplierHoopControl* hoop = MultiplierHoopControl::MultiplierReached()) {
        hoopReached_ = true;
        // At least 1, because AmountsFor divides by it.
        multiplier = std::max(1, hoop->MultiplierValue());
        if (Text* t = multiplierText.Get()) t->SetText("x" + std::to_string(multiplier));
    }
    gems_ = AmountsFor(collected, multiplier, hoopReached_, false).gems;
    if (Text* t = gemsText.Get()) t->SetText(Amount(gems_));
    if (Text* t = totalText.Get()) t->SetText(Amount(0));
    // Equal values keep Update idle until a target is set.
    currentTotal = 0;
    targetTotal = 0;
}

void EndGameCanvas::Deactivate() {
    SetAnimatorActive(anim.Get(), false);
    if (RewardedADButton* x3 = collectx3Button.Get()) {
        x3->SetButtonActiveStatus(false, false);
        x3->gameObject()->SetActive(false);
    }
    // A running payout keeps the screen (its routine) until the reload.
    if (!payoutStarted_ && (!anim || !gameObject()->activeInHierarchy()))
        gameObject()->SetActive(false);
}

void EndGameCanvas::OnEntranceAnimationCompleted() {
    CurrencyManager* currency = CurrencyManager::Instance();
    // Worked out afresh with tripled_, so an x3 that came first is not overwritten by the plain
    // total.
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    // The x3 video may have come back before the screen finished arriving.
    targetTotal = AmountsFor(collected, multiplier, hoopReached_, tripled_).total;
    counting_ = true;
}

void EndGameCanvas::Update() {
    if (!counting_ || std::fabs(currentTotal - float(targetTotal)) <= 0.0f) return;
    // Each frame closes a share of the remaining gap: at 0.02 s a frame the share is 0.04, so a
    // gap of 100 shrinks to 96.
    currentTotal = Mathf::Lerp(currentTotal, float(targetTotal), Time::deltaTime() * 2.0f);
    // The approach is exponential; the last half coin is taken in one step.
    if (std::fabs(currentTotal - float(targetTotal)) < 0.5f) currentTotal = float(targetTotal);
    if (Text* t = totalText.Get()) t->SetText(Amount(std::lround(currentTotal)));
    // The tick sound is held to one per 0.07 s of real time, whatever the frame rate allows.
    tick_ -= Time::unscaledDeltaTime();
    if (tick_ <= 0) {
        Audio::PlayEffect("coin_count");
        tick_ = 0.07f;
    }
}

void EndGameCanvas::OnNextButtonPressed() {
    if (payoutStarted_) return;
    Platform::Haptics::Selection();
    CurrencyManager* currency = CurrencyManager::Instance();
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    const Amounts a = AmountsFor(collected, multiplier, hoopReached_, tripled_);
    // Nothing beyond the gems already credited, as when no hoop was reached and no video watched:
    // no coins fly and the level restarts at once.
    if (a.payout <= 0) {
        payoutStarted_ = true;
        EventLog::Write("win_payout", {{"gems", a.gems}, {"total", a.total}, {"paid", 0}});
        if (GameManager* gm = GameManager::Instance()) gm->RestartGame();
        return;
    }
    // StartPayout must come first: it sets payoutStarted_, which stops Deactivate from switching
    // off the object the routine runs on.
    StartPayout(a.payout);
    Deactivate();
}

void EndGameCanvas::OnCollectx3Completed() {
    if (tripled_ || payoutStarted_) return;  // a late video while a payout runs pays nothing
    tripled_ = true;
    // Display only. A reached x3 becomes x9; without a hoop the default multiplier of 1 becomes
    // x3. The amounts come from AmountsFor, not from this number.
    const int shownMultiplier = hoopReached_ ? multiplier * 3 : multiplier + 2;
    if (Text* t = multiplierText.Get()) t->SetText("x" + std::to_string(shownMultiplier));
    CurrencyManager* currency = CurrencyManager::Instance();
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    const Amounts a = AmountsFor(collected, multiplier, hoopReached_, true);
    targetTotal = a.total;
    counting_ = true;
    StartPayout(a.payout);
}

void EndGameCanvas::StartPayout(int numCoins) {
    payoutStarted_ = true;
    StartCoroutine(DelayRestartLevel(numCoins));
}

Routine EndGameCanvas::DelayRestartLevel(int numCoins) {
    coinsWaiting_.clear();
    CurrencyManager* currency = CurrencyManager::Instance();
    // Credited before the coins fly, so the balance does not depend on their landing or on the
    // wait below.
    if (currency) currency->IncrementCoin(numCoins);
    const int collected = currency ? currency->CoinsCollectedThisLevel() : 0;
    EventLog::Write("win_payout",
                    {{"gems", gems_},
                     {"total", AmountsFor(collected, multiplier, hoopReached_, tripled_).total},
                     {"paid", numCoins},
                     {"tripled", tripled_},
                     {"balance", currency ? currency->Coins() : 0}});
    if (ConstantCanvas* counter = ConstantCanvas::Instance()) {
        Vector3 at = transform()->position();
        if (totalText) at = totalText->transform()->position();
        const float spread = float(Screen::width()) * 0.05f;
        // Twenty calls for one coin each, whatever the payout, so the flight is only for show and
        // each coin gets its own starting point.
        for (int i = 0; i < 20; ++i) {
            const float a = Random::Range(0.0f, 2.0f * Mathf::PI);
            // The square root spreads the points evenly over the disc; a plain random radius would
            // crowd them at the centre. A value of 0.25 gives radius 0.5, the circle that holds a
            // quarter of the area.
            const float r = std::sqrt(Random::value());
            Vector3 p{at.x + std::cos(a) * r * spread, at.y + std::sin(a) * r * spread, 0};
            for (Coin* coin : counter->SpawnCoins(1, p, true)) coinsWaiting_.emplace_back(coin);
        }
    }
    const double until = Time::realtimeSinceStartup() + kPayoutWaitLimit;
    // Done once no coin is still active and unclaimed, or when the limit passes, so a stuck coin
    // cannot block the next level. With no counter the list is empty and the wait ends at its
    // first check.
    co_await Wait::Until([this, until] {
        if (Time::realtimeSinceStartup() >= until) return true;
        for (auto& c : coinsWaiting_)
            if (c && c->gameObject()->activeInHierarchy() && !c->claimed) return false;
        return true;
    });
    if (GameManager* gm = GameManager::Instance()) gm->RestartGame();
}

void EndGameCanvas::Reflect(FieldVisitor& v) {
    v.Field("gemsText", gemsText);
    v.Field("multiplierText", multiplierText);
    v.Field("totalText", totalText);
    v.Field("collectx3Button", collectx3Button);
    v.Field("anim", anim);
    v.Field("nextButton", nextButton);
    v.Field("multiplier", multiplier);
}

BILLOW_COMPONENT(EndGameCanvas);

}  // namespace Game

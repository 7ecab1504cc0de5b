/*
 * Decides from the screen on view whether the bot taps now, waits or plays on; it fills in a Tap
 * and leaves the pressing to its caller. Decide looks first for a running video, then for a
 * present, then for the rating question, and after these goes by the game state. A store visit
 * begins with the tap on the start screen, which resets the visit's fields; InStore then takes
 * step_ from Settle through Buy, Wear and OtherPage to Close over many calls. lastTap_ is shared
 * by all these screens and keeps taps at least kTapGap apart.
 */
#include "ui/ScreenPlayer.h"

#include "ads/ADManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "game/GameManager.h"
#include "game/SceneLoadManager.h"
#include "store/CurrencyManager.h"
#include "store/PresentCanvas.h"
#include "store/SelectableStoreElement.h"
#include "store/SkinManager.h"
#include "store/StoreCanvasControl.h"
#include "store/StorePage.h"
#include "ui/PreGameCanvas.h"
#include "ui/RateMeCanvasControl.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

namespace {
constexpr double kTapGap = 0.6;  // seconds between two taps, as a person's would be

GameObject* Of(Component* c) {
    return c ? c->gameObject() : nullptr;
}
}  // namespace

// Aims at the centre of the object's screen rectangle. When the object is null, inactive or has no
// rectangle it returns false and leaves `tap` untouched, which callers turn into Wait.
bool ScreenPlayer::TapObject(GameObject* go, const char* what, Tap& tap) {
    if (!go || !go->activeInHierarchy()) return false;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    tap.at = rt->ScreenRect().center();
    tap.what = what;
    return true;
}

bool ScreenPlayer::WantsStore() const {
    const int64_t played = GameManager::LevelsFinished();
    // One visit per count of finished levels: after a visit at 3, the next can come at 4 if a rare
    // skin is affordable, otherwise at 6. visitedAt_ starts at -1, so a count of 0 does not block
    // the first visit.
    if (played == visitedAt_) return false;
    if (played > 0 && played % kLevelsBetweenVisits == 0) return true;
    CurrencyManager* currency = CurrencyManager::Instance();
    SkinManager* skins = SkinManager::Instance();
    return currency && skins && currency->Coins() >= StorePage::RandomUnlockCost &&
           skins->GetRandomLockedSkin({Skin::Rarity::Spicy});
}

ScreenPlayer::Answer ScreenPlayer::Decide(double now, Tap& tap) {
    GameManager* gm = GameManager::Instance();
    UICanvasManager* ui = UICanvasManager::Instance();
    if (!gm || !ui) return Answer::None;
    if (ADManager* ads = ADManager::Instance(); ads && ads->RewardedVideoPlaying())
        return Answer::Wait;  // watching
    const double since = ui->TimeSinceLastCanvasChange();
    Answer answer = Answer::None;
    // `settle` is how many seconds must have passed since the last change of screens. A control
    // that can't be tapped yet gives Wait, not None, so the bot does not play on beneath the
    // screen.
    auto press = [&](Component* control, const char* what, double settle) {
        if (since < settle) return Answer::Wait;
        return TapObject(Of(control), what, tap) ? Answer::Tap : Answer::Wait;
    };
    if (ui->IsCanvasActive<PresentCanvas>()) {
        auto* p = ui->GetCanvasOfType<PresentCanvas>();
        if (p->Answered()) return Answer::Wait;  // the box is opening
        // A free present opens with a tap; a special one needs a video, declined without one.
        answer = p->IsFree() ? press(p->openButton.Get(), "present open", 1.0)
                             : press(p->noThanksButton.Get(), "present no thanks", 1.0);
        // Goes along with the "no thanks" tap: the video button is to be tried first, and the tap
        // is the fallback.
        if (!p->IsFree()) tap.rewardedScreen = p->gameObject();
    } else if (ui->IsCanvasActive<RateMeCanvasControl>()) {
        auto* r = ui->GetCanvasOfType<RateMeCanvasControl>();
        answer = press(r->noThanksButton.Get(), "rate me not now", 0.9);
    } else {
        switch (gm->CurrentGameState()) {
            case GameState::EndGame:
            case GameState::FailGame:
                return Answer::None;
            case GameState::Store:
                // The store's steps move on only with a tap that is made.
                if (now - lastTap_ < kTapGap) return Answer::Wait;
                answer = InStore(since, tap);
                break;
            case GameState::PreGame: {
                auto* start = ui->GetCanvasOfType<PreGameCanvas>();
                if (!start || !ui->IsCanvasActive<PreGameCanvas>() ||
                    SceneLoadManager::Instance() || !WantsStore())
                    return Answer::None;
                answer = press(start->storeButton.Get(), "store", 1.0);
                // The same gap test as at the end of Decide, made early: if the tap were held back
                // there after visitedAt_ was set, WantsStore would turn false and the visit would
                // be lost.
                if (answer == Answer::Tap && now - lastTap_ >= kTapGap) {
                    visitedAt_ = GameManager::LevelsFinished();
                    step_ = StoreStep::Settle;
                    bought_ = false;
                    videoWatched_ = false;
                    pageFlips_ = 0;
                }
                break;
            }
            case GameState::InGame:
                return Answer::None;
        }
    }
    if (answer != Answer::Tap) return answer;
    // After a tap at 10.0 s, one wanted at 10.4 s becomes Wait and the choice is made afresh on a
    // later call. lastTap_ starts at -10, so the first tap is not delayed.
    if (now - lastTap_ < kTapGap) return Answer::Wait;
    lastTap_ = now;
    return Answer::Tap;
}

ScreenPlayer::Answer ScreenPlayer::InStore(double since, Tap& tap) {
    UICanvasManager* ui = UICanvasManager::Instance();
    auto* store = ui ? ui->GetCanvasOfType<StoreCanvasControl>() : nullptr;
    if (!store || since < 1.0 || store->IsUnlocking()) return Answer::Wait;
    StorePage* page = store->CurrentStorePage();
    StorePage* other =
        page == store->SkirtColorPage() ? store->CharacterDesignPage() : store->SkirtColorPage();
    auto tapOtherPage = [&] {
        // Counted even when the tap fails, so a tab that can't be tapped is not tried again during
        // this visit.
        ++pageFlips_;
        return other && TapObject(Of(other->TabToggle()), "store other page", tap) ? Answer::Tap
                                                                                   : Answer::Wait;
    };
    CurrencyManager* currency = CurrencyManager::Instance();
    switch (step_) {
        case StoreStep::Settle:
            step_ = StoreStep::Buy;
            return Answer::Wait;
        case StoreStep::Buy: {
            // Also the way out after a purchase: the call following the unlock tap finds bought_
            // set and moves on to Wear.
            if (bought_ || !currency || !page) {
                step_ = StoreStep::Wear;
                return Answer::Wait;
            }
            if (currency->Coins() < StorePage::RandomUnlockCost) {
                // Set before the returns below, so too few coins can't hold the visit in Buy.
                step_ = StoreStep::Wear;
                // Short of the price: the bonus video, when the rare tab offers one.
                if (!store->rareToggle || !store->rareToggle->isOn() || videoWatched_)
                    return Answer::Wait;
                videoWatched_ = true;
                tap.rewardedScreen = store->gameObject();
                tap.what.clear();
                return Answer::Tap;
            }
            // step_ stays at Buy, so the next call comes back here with the tab on and goes on to
            // the unlock.
            if (store->rareToggle && !store->rareToggle->isOn())
                return TapObject(Of(store->rareToggle.Get()), "store spicy tab", tap)
                           ? Answer::Tap
                           : Answer::Wait;
            if (!page->ReturnLockedElements().empty()) {
                // Set whether or not the button can be tapped, which limits a visit to one attempt
                // to buy.
                bought_ = true;
                return TapObject(Of(store->unlockRandomButton.Get()), "store unlock", tap)
                           ? Answer::Tap
                           : Answer::Wait;
            }
            // Nothing locked on this page: turn to the other one and stay in Buy to check it too.
            // If that has nothing either, pageFlips_ is 1 by then and the step ends.
            if (pageFlips_ == 0) return tapOtherPage();
            step_ = StoreStep::Wear;
            return Answer::Wait;
        }
        case StoreStep::Wear: {
            // Moved on first, so wearing is tried once and a page with nothing suitable doesn't
            // stall the visit.
            step_ = StoreStep::OtherPage;
            if (!page) return Answer::Wait;
            // An owned skin not worn now, on the sub-page on view.
            Rect view{};
            if (page->scrollRect)
                if (auto* rt = page->scrollRect->GetComponent<RectTransform>())
                    view = rt->ScreenRect();
            for (auto& e : page->AllStoreElements()) {
                if (!e ||
                    e->CurrentButtonStatus() != SelectableStoreElement::ButtonStatus::UnSelected)
                    continue;
                auto* rt = e->GetComponent<RectTransform>();
                // An element scrolled out of view can still be active; a tap at its centre would
                // land outside the list.
                if (!rt || !view.Contains(rt->ScreenRect().center())) continue;
                if (TapObject(e->gameObject(), "store wear", tap)) return Answer::Tap;
            }
            return Answer::Wait;
        }
        case StoreStep::OtherPage:
            step_ = StoreStep::Close;
            // Skipped when Buy has already turned the page.
            if (pageFlips_ == 0) return tapOtherPage();
            return Answer::Wait;
        case StoreStep::Close:
            // step_ stays at Close, so the tap is repeated until the store has gone; the next
            // visit sets it back to Settle.
            return TapObject(Of(store->closeButton.Get()), "store close", tap) ? Answer::Tap
                                                                               : Answer::Wait;
    }
    return Answer::Wait;
}

}  // namespace Game

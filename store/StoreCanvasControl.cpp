/*
 * Runs the store screen: two pages of skin tiles, a pair of rarity toggles, a random unlock paid
 * in coins and a coin bonus for a rewarded ad. Taps and animation ends arrive as the messages
 * registered in Awake. Page and rarity changes lead to Refresh, which clears both pages, fills the
 * open one and starts a rebuild of the page dots. While the open page runs a random unlock,
 * IsUnlocking turns away page changes, rarity changes, further unlocks and closing.
 */
#include "store/StoreCanvasControl.h"

#include <type_traits>

#include "ads/RewardedADButton.h"
#include "engine/anim/Animator.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Instantiate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "store/SkinManager.h"
#include "store/StorePage.h"
#include "ui/ConstantCanvas.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

void StoreCanvasControl::Awake() {
    // Only "0" and "1" get through, so std::stoi cannot throw and no other number is cast to a
    // page type.
    RegisterMessage("SetStorePage", [this](const std::string& a) {
        // Tabs in a group report both the tab turned off and the one turned on; the one
        // turned off names the page already shown, which changes nothing.
        if (a == "0" || a == "1") SetStorePage(std::stoi(a));
    });
    RegisterMessage("OnRarityChanged", [this](const std::string& a) {
        // The tab turned off reports too; one refresh for the one turned on is enough.
        if (a != "False") OnRarityChanged(0);
    });
    RegisterMessage("OnXPressed", [this](const std::string&) { OnXPressed(); });
    RegisterMessage("OnUnlockRandomPressed",
                    [this](const std::string&) { OnUnlockRandomPressed(); });
    RegisterMessage("OnRewardedADCompleted",
                    [this](const std::string&) { OnRewardedADCompleted(); });
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { OnExitAnimationCompleted(); });
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

void StoreCanvasControl::Start() {
    UICanvasElement::Start();
    // Listens to both pages, as an unlock on either one has to lock the same set of toggles.
    for (int i = 0; i < 2; ++i)
        if (StorePage* p = (i == 0 ? skirtColorPage : characterDesignPage).Get())
            unlockConnections_[i] = p->OnUnlockAnimationStatusChanged.Add(
                [self = Ref<StoreCanvasControl>(this)](bool on) {
                    if (self) self->PageUnlockStatusChanged(on);
                });
    if (Text* t = bonusCoinPayoutText.Get())
        t->SetText("+" + std::to_string(bonusCoinPayout) + " <sprite=0>");
}

void StoreCanvasControl::Update() {
    // The unlock button reads as unavailable when it cannot be paid or nothing is covered.
    if (Button* b = unlockRandomButton.Get()) {
        StorePage* page = currentPage_.Get();
        CurrencyManager* currency = CurrencyManager::Instance();
        // The order matters: the null checks guard the calls after them, and the locked tiles are
        // asked for last, only when there are enough coins.
        const bool can = page && !page->IsUnlockingRandom() && currency &&
                         currency->Coins() >= StorePage::RandomUnlockCost &&
                         !page->ReturnLockedElements().empty();
        // Checked each frame because coins, locked tiles and the unlock's state all change
        // elsewhere; the button is touched only when the answer differs.
        if (b->interactable() != can) b->SetInteractable(can);
    }
}

StorePage* StoreCanvasControl::CurrentStorePage() const {
    return currentPage_.Get();
}
StorePage* StoreCanvasControl::SkirtColorPage() const {
    return skirtColorPage.Get();
}
StorePage* StoreCanvasControl::CharacterDesignPage() const {
    return characterDesignPage.Get();
}

// False while no page has been opened yet, which lets the first SetStorePage through.
bool StoreCanvasControl::IsUnlocking() const {
    StorePage* p = currentPage_.Get();
    return p && p->IsUnlockingRandom();
}

// The handlers ignore taps during an unlock, so the toggles are locked as well; otherwise one
// could flip and no longer match the page on show.
void StoreCanvasControl::PageUnlockStatusChanged(bool animating) {
    for (StorePage* p : {skirtColorPage.Get(), characterDesignPage.Get()})
        if (p && p->TabToggle()) p->TabToggle()->SetInteractable(!animating);
    if (commonToggle) commonToggle->SetInteractable(!animating);
    if (rareToggle) rareToggle->SetInteractable(!animating);
}

void StoreCanvasControl::Activate() {
    // Tells Deactivate that this is a real visit to close, with an exit animation and clean-up.
    shown_ = true;
    ShowAnimated(anim.Get());
    Platform::Haptics::Selection();
    // Opens the skirt colours, as SetStorePage crosses the two types. It returns early if that
    // page is still the current one from the last visit, so the Refresh below is needed to refill
    // what Deactivate cleared.
    SetStorePage(StorePageType::CharacterDesign);
    Refresh();
    if (RewardedADButton* b = rewardedButton.Get()) b->SetButtonActiveStatus(true, false);
    EventLog::Write(
        "store_opened",
        {{"coins", CurrencyManager::Instance() ? CurrencyManager::Instance()->Coins() : 0}});
}

void StoreCanvasControl::Initialize() {
    SetStorePage(StorePageType::CharacterDesign);
    Refresh();
}

void StoreCanvasControl::SetStorePage(int page) {
    if (IsUnlocking()) return;
    SetStorePage(StorePageType(page));
}

void StoreCanvasControl::SetStorePage(StorePageType page) {
    // Crossed on purpose: the first tab (0) is the skirt colours, where the store opens.
    StorePage* target =
        (page == StorePageType::SkirtColor ? characterDesignPage : skirtColorPage).Get();
    if (!target || target == currentPage_.Get() || IsUnlocking()) return;
    // A newly opened page starts on the common skins. The toggles are set without notice because a
    // notification would ask for a refresh while currentPage_ still names the old page.
    if (commonToggle) commonToggle->SetIsOnWithoutNotify(true);
    if (rareToggle) rareToggle->SetIsOnWithoutNotify(false);
    pageConnection_ =
        target->OnPageNumberUpdated.Add([self = Ref<StoreCanvasControl>(this)](int n) {
            if (self) self->UpdatePageIndicator(n);
        });
    Platform::Haptics::Selection();
    // Hiding both pages first leaves just the target visible, including on the first opening, when
    // there is no current page to hide.
    for (StorePage* p : {skirtColorPage.Get(), characterDesignPage.Get()})
        if (p) p->gameObject()->SetActive(false);
    target->gameObject()->SetActive(true);
    // The page's own tab shows which page is open (it may be set from code, not a tap).
    if (Toggle* tab = target->TabToggle(); tab && !tab->isOn()) tab->SetIsOnWithoutNotify(true);
    for (StorePage* p : {skirtColorPage.Get(), characterDesignPage.Get()})
        if (p && p != target && p->TabToggle()) p->TabToggle()->SetIsOnWithoutNotify(false);
    // Must be set before the event and the Refresh below: Refresh fills whichever page this names,
    // and listeners may ask for CurrentStorePage.
    currentPage_ = target;
    OnStorePageChanged.Invoke(target);
    if (Text* t = randomUnlockCostText.Get())
        t->SetText("<sprite=0> " + std::to_string(StorePage::RandomUnlockCost));
    Refresh();
}

// Rebuilds the open page from the toggles and the skins owned now. The other page is cleared too
// and stays empty until it is opened.
void StoreCanvasControl::Refresh() {
    for (StorePage* p : {skirtColorPage.Get(), characterDesignPage.Get()})
        if (p) p->ClearPage();
    // Takes a reference to a component or to a game object. A game object is switched directly, a
    // component through its owner, and an empty reference is skipped.
    auto show = [](auto& ref, bool on) {
        if (auto* c = ref.Get()) {
            if constexpr (std::is_same_v<std::decay_t<decltype(*c)>, GameObject>)
                c->SetActive(on);
            else
                c->gameObject()->SetActive(on);
        }
    };
    Skin::Rarity rarity = Skin::Rarity::Cool;
    if (commonToggle && commonToggle->isOn()) {
        show(rewardedButton, false);
        show(unlockRandomObject, false);
        show(playToUnlockObject, true);
    }
    // Tested apart from the common toggle and after it, so the rare one wins if both are on. If
    // neither is on, the buttons stay as they were and Cool skins are listed.
    if (rareToggle && rareToggle->isOn()) {
        show(rewardedButton, true);
        show(unlockRandomObject, true);
        show(playToUnlockObject, false);
        rarity = Skin::Rarity::Spicy;
    }
    StorePage* page = currentPage_.Get();
    SkinManager* skins = SkinManager::Instance();
    if (page && skins) {
        if (page == skirtColorPage.Get())
            page->InitializePage(skins->GetAllSkirtColorSkinsSortedUnlockedFirst(rarity));
        else if (page == characterDesignPage.Get())
            page->InitializePage(skins->GetAllCharacterSkinsSortedUnlockedFirst(rarity));
    }
    StartCoroutine(RebuildDots());
}

void StoreCanvasControl::DestroyDots() {
    for (size_t i = pageIndicatorObjects_.size(); i-- > 0;)
        if (GameObject* d = pageIndicatorObjects_[i].Get()) {
            d->SetActive(false);
            Object::Destroy(d);
        }
    pageIndicatorObjects_.clear();
}

Routine StoreCanvasControl::RebuildDots() {
    // The page is read after the wait, so the dots match whichever page is open by then. Two
    // refreshes in one frame, as Activate can cause, start two of these; each removes the existing
    // dots first, so they do not double up.
    co_await Wait::EndOfFrame();
    DestroyDots();
    StorePage* page = currentPage_.Get();
    if (!page || !pageOnIndicatorObject || !pageOnIndicatorLayout) co_return;
    // One dot for each page of tiles: 3 pages give 3 dots, with the first one lit below.
    for (int i = 0, n = page->TotalPages(); i < n; ++i)
        pageIndicatorObjects_.emplace_back(
            Instantiate(pageOnIndicatorObject, pageOnIndicatorLayout.Get()));
    UpdatePageIndicator(0);
}

void StoreCanvasControl::UpdatePageIndicator(int pageNum) {
    for (size_t i = 0; i < pageIndicatorObjects_.size(); ++i) {
        GameObject* dot = pageIndicatorObjects_[i].Get();
        // The lit mark is the dot's first child, so a dot without children has nothing to switch.
        // Page numbers count from 0: page 1 of 3 lights the second dot.
        if (!dot || dot->transform()->childCount() == 0) continue;
        dot->transform()->GetChild(0)->gameObject()->SetActive(int(i) == pageNum);
    }
}

// The argument is unused, since Refresh reads the rarity from the toggles.
void StoreCanvasControl::OnRarityChanged(int) {
    if (IsUnlocking()) return;
    Platform::Haptics::Selection();
    Refresh();
}

void StoreCanvasControl::OnUnlockRandomPressed() {
    if (IsUnlocking()) return;
    if (StorePage* p = currentPage_.Get()) p->TryUnlockRandom();
}

void StoreCanvasControl::OnRewardedADCompleted() {
    CurrencyManager* currency = CurrencyManager::Instance();
    if (!currency) return;
    currency->IncrementCoin(bonusCoinPayout);
    // Logged after the payout, so the balance is the one that includes the bonus.
    EventLog::Write("store_bonus", {{"coins", bonusCoinPayout}, {"balance", currency->Coins()}});
    if (ConstantCanvas* counter = ConstantCanvas::Instance()) {
        // The coins fly from the ad button, or from the middle of the store's own transform when
        // there is no button.
        Vector3 at = transform()->position();
        if (RewardedADButton* b = rewardedButton.Get()) at = b->transform()->position();
        counter->SpawnCoins(bonusCoinPayout, at, true);
    }
}

void StoreCanvasControl::OnXPressed() {
    if (IsUnlocking()) return;
    if (UICanvasManager* ui = UICanvasManager::Instance()) ui->DeactivateStore();
}

void StoreCanvasControl::Deactivate() {
    if (IsUnlocking()) return;  // the store stays open until the unlock has landed
    if (!shown_) {              // every change of screens hides the others, shown or not
        gameObject()->SetActive(false);
        return;
    }
    // Cleared before the clean-up, so another call during the exit animation takes the short path
    // above and does not repeat it.
    shown_ = false;
    DestroyDots();
    Platform::Haptics::Selection();
    if (RewardedADButton* b = rewardedButton.Get()) b->SetButtonActiveStatus(false, false);
    for (StorePage* p : {skirtColorPage.Get(), characterDesignPage.Get()})
        if (p) p->ClearPage();
    // Skins shown owned in this visit are no longer new.
    if (SkinManager* skins = SkinManager::Instance()) {
        // Goes through the whole catalogue and not just the open page, so an owned skin loses its
        // mark whichever page or rarity was looked at.
        for (auto& s : skins->AllSkirtColorSkins())
            if (s && s->IsItemUnlocked()) s->MarkSeen();
        for (auto& s : skins->AllCharacterDesignSkins())
            if (s && s->IsItemUnlocked()) s->MarkSeen();
    }
    HideAnimated(anim.Get());
}

void StoreCanvasControl::OnExitAnimationCompleted() {
    // The object stays active until this message so that the exit animation can play to its end.
    gameObject()->SetActive(false);
}

void StoreCanvasControl::Reflect(FieldVisitor& v) {
    v.Field("skirtColorPage", skirtColorPage);
    v.Field("characterDesignPage", characterDesignPage);
    v.Field("pageOnIndicatorLayout", pageOnIndicatorLayout);
    v.Field("pageOnIndicatorObject", pageOnIndicatorObject);
    v.Field("rewardedButton", rewardedButton);
    v.Field("unlockRandomObject", unlockRandomObject);
    v.Field("unlockRandomButton", unlockRandomButton);
    v.Field("bonusCoinPayoutText", bonusCoinPayoutText);
    v.Field("randomUnlockCostText", randomUnlockCostText);
    v.Field("bonusCoinPayout", bonusCoinPayout);
    v.Field("commonToggle", commonToggle);
    v.Field("rareToggle", rareToggle);
    v.Field("playToUnlockObject", playToUnlockObject);
    v.Field("anim", anim);
    v.Field("closeButton", closeButton);
}

BILLOW_COMPONENT(StoreCanvasControl);

}  // namespace Game

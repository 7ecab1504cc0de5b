/*
 * Runs the start screen: it builds the strip of level slots, keeps the store's new-item hint
 * current and may lead on to the rate-me question. Start launches WaitAndListen, which waits for
 * the managers, subscribes to coin, skin and game-state events and then calls BuildStrip. The
 * subscriptions end when play begins or the object is destroyed. The rating question comes last,
 * after a delay and only if this screen is still the one showing.
 */
#include "ui/PreGameCanvas.h"

#include "engine/anim/Animator.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Instantiate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/GameManager.h"
#include "store/CurrencyManager.h"
#include "store/SelectableStoreElement.h"
#include "store/SkinManager.h"
#include "ui/RateMeCanvasControl.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

void PreGameCanvas::Awake() {
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { gameObject()->SetActive(false); });
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

void PreGameCanvas::OnDestroy() {
    StopListening();
}

void PreGameCanvas::StopListening() {
    coinConnection_.Disconnect();
    unlockConnection_.Disconnect();
    stateConnection_.Disconnect();
}

void PreGameCanvas::Start() {
    UICanvasElement::Start();
    StartCoroutine(WaitAndListen());
}

Routine PreGameCanvas::WaitAndListen() {
    // All three are used without a null check right below, so nothing may run before they exist.
    co_await Wait::Until([] {
        return GameManager::Instance() && CurrencyManager::Instance() && SkinManager::Instance();
    });
    CurrencyManager* currency = CurrencyManager::Instance();
    // The event reports only later changes, so the present balance is applied by hand.
    RefreshNewItemHint(currency->Coins());
    // The handlers hold this reference instead of a bare pointer and test it on each call, in case
    // the screen has gone.
    Ref<PreGameCanvas> self(this);
    coinConnection_ = currency->CoinChanged.Add([self](int coins) {
        if (self) self->RefreshNewItemHint(coins);
    });
    // An unlock brings no balance with it but may have taken the last locked Spicy skin, so the
    // hint is checked again with the current coins.
    unlockConnection_ = SelectableStoreElement::OnSkinUnlocked.Add([self](std::shared_ptr<Skin>) {
        if (self && CurrencyManager::Instance())
            self->RefreshNewItemHint(CurrencyManager::Instance()->Coins());
    });
    // Once play starts the hint no longer matters; this also drops the state connection itself.
    stateConnection_ = GameManager::Instance()->OnGameStateChanged.Add([self](GameState s) {
        if (self && s == GameState::InGame) self->StopListening();
    });
    BuildStrip();
    // The rate-me question, on a plain start screen: not over a present or an offer the game
    // manager opens in these first moments.
    co_await Wait::SecondsRealtime(1.0f);
    // Fetched again, since either manager may have gone during the wait. The 0.9 s limit sits just
    // under the 1 s delay: a screen opened as the wait began passes, while a change 0.3 s into it
    // was only 0.7 s ago and holds the question back.
    UICanvasManager* ui = UICanvasManager::Instance();
    GameManager* gm = GameManager::Instance();
    if (!ui || !gm || gm->CurrentGameState() != GameState::PreGame ||
        !ui->IsCanvasActive<PreGameCanvas>() || ui->TimeSinceLastCanvasChange() < 0.9)
        co_return;
    // TakeAsk must stay the last test, because a true answer uses up this level's question.
    if (auto* rate = ui->GetCanvasOfType<RateMeCanvasControl>();
        rate && rate->TakeAsk(GameManager::Level()))
        ui->SetActiveCanvas<RateMeCanvasControl>();
}

void PreGameCanvas::RefreshNewItemHint(int coins) {
    GameObject* hint = newItemStoreObject.Get();
    if (!hint) return;
    SkinManager* skins = SkinManager::Instance();
    // The random pick serves only to tell whether a locked Spicy skin exists. At 2249 coins the
    // hint is off without looking.
    const bool show =
        coins >= kNewItemCoins && skins && skins->GetRandomLockedSkin({Skin::Rarity::Spicy});
    hint->SetActive(show);
}

void PreGameCanvas::BuildStrip() {
    if (built_) return;
    // Set before the manager is looked up, so call this only once GameManager exists: the strip
    // gets a single attempt.
    built_ = true;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const int world = GameManager::WorldColorsOn();
    const int count = GameManager::WorldColorCount();
    // First level of this world; the strip covers it and the seven after it.
    const int64_t s = int64_t(world) * GameManager::TotalWorldColorCount;
    Console::Log("Start Level: " + std::to_string(s) + "; End Level: " + std::to_string(s + 7));
    const auto details = GameManager::GetLevelDetailsForLevel(s, s + 7);
    const auto& worlds = gm->AllWorldColors();
    auto icon = [&](const Ref<Image>& image, int64_t index) {
        Image* img = image.Get();
        if (!img) return;
        // Wraps the index around the list, also below zero: with 4 worlds, 4 gives 0 and -1 gives
        // 3. So the icon after the last world is the first one's.
        const WorldColors* w =
            worlds.empty()
                ? nullptr
                : worlds[size_t(((index % int64_t(worlds.size())) + int64_t(worlds.size())) %
                                int64_t(worlds.size()))]
                      .get();
        if (!w || !w->displayNextLevelSprite) {
            img->SetEnabled(false);
            return;
        }
        img->sprite = w->displayNextLevelSprite;
    };
    icon(nextZoneImage, int64_t(world) + 1);
    icon(currentZoneImage, world);
    Transform* row = layoutGroup.Get();
    if (!row) return;
    for (size_t i = 0; i < details.size(); ++i) {
        const int slotIndex = int(i);
        // With count at 3, slots 0 to 2 are past, slot 3 is the current level and the later ones
        // are still to come.
        const auto& slotTemplate = slotIndex > count    ? blankLevelFuture
                                   : slotIndex == count ? blankLevel
                                                        : blankLevelPast;
        if (!slotTemplate) continue;
        GameObject* slot = Instantiate(slotTemplate, row);
        // The new slot was added last; this moves it in front of the row's closing child. A row of
        // A and B becomes A, slot 0, B, then A, slot 0, slot 1, B, so the row needs that closing
        // child beforehand.
        slot->transform()->SetSiblingIndex(row->childCount() - 2);
        std::shared_ptr<Prefab> mark;
        switch (details[i]) {
            case LevelDetails::BonusLevel:
                mark = bonus;
                break;
            case LevelDetails::SpecialPresent:
                mark = blankLevelGolden;
                break;
            case LevelDetails::Present:
                mark = present;
                break;
            default:
                break;
        }
        // A child of the slot, so it moves with it in the layout; plain levels get no mark.
        if (mark) Instantiate(mark, slot->transform());
    }
}

void PreGameCanvas::Activate() {
    ShowAnimated(anim.Get());
}

void PreGameCanvas::Deactivate() {
    HideAnimated(anim.Get());
}

void PreGameCanvas::Reflect(FieldVisitor& v) {
    v.Field("anim", anim);
    v.Field("currentZoneImage", currentZoneImage);
    v.Field("nextZoneImage", nextZoneImage);
    v.Field("worldZoningParent", worldZoningParent);
    v.Field("newItemStoreObject", newItemStoreObject);
    v.Field("layoutGroup", layoutGroup);
    v.Field("storeButton", storeButton);
    v.Field("blankLevel", blankLevel);
    v.Field("blankLevelGolden", blankLevelGolden);
    v.Field("blankLevelPast", blankLevelPast);
    v.Field("blankLevelFuture", blankLevelFuture);
    v.Field("present", present);
    v.Field("bonus", bonus);
}

BILLOW_COMPONENT(PreGameCanvas);

}  // namespace Game

/*
 * The shared behaviour of store tiles: cover, frame, taps and unlocking. Two values steer it:
 * purchaseType_ is asked first and says whether a tap leads to a purchase route, and status_ sets
 * the look and whether the tile can be picked. Initialize derives both from the skin's lock state.
 * UnlockThis turns a covered tile into an owned one and then selects it through the same path as a
 * tap. UpdateSkinButtonStatus moves the selected mark as the worn skin changes, and listeners
 * learn of picks and unlocks through two events.
 */
#include "store/SelectableStoreElement.h"

#include <cmath>

#include "ads/GameAnalyticsEventManager.h"
#include "ads/RewardedADButton.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "platform/Haptics.h"
#include "store/DisplaySkinObject.h"
#include "store/StorePage.h"

namespace Game {
using namespace Engine;

namespace {
constexpr float kShakeSeconds = 0.35f;
constexpr float kShakeAmplitude = 14.0f;  // canvas units

void SetActive(const Ref<GameObject>& go, bool on) {
    if (GameObject* g = go.Get()) g->SetActive(on);
}
}  // namespace

void SelectableStoreElement::Awake() {
    RegisterMessage("OnSelected", [this](const std::string&) { OnSelected(); });
    RegisterMessage("OnRewardedADCompleted",
                    [this](const std::string&) { OnRewardedADCompleted(); });
}

// A subclass may have stored its subscription here; cutting it stops the event from calling a tile
// that is gone.
void SelectableStoreElement::OnDestroy() {
    wornConnection_.Disconnect();
}

DisplaySkinObject* SelectableStoreElement::GetDisplaySkinObject() const {
    return displaySkinObject.Get();
}

StorePage* SelectableStoreElement::GetStorePage() const {
    return storePage_.Get();
}

void SelectableStoreElement::SetStorePage(StorePage* page) {
    storePage_ = page;
}

void SelectableStoreElement::Initialize(std::shared_ptr<Skin> skin, PurchaseType type,
                                        bool isStore) {
    skin_ = std::move(skin);
    if (!skin_) return;
    if (DisplaySkinObject* d = displaySkinObject.Get()) d->SetRarity(skin_->rarity);
    if (updateDisplayImageSprite && storeItemImage)
        storeItemImage->sprite = skin_->storeDisplaySprite;
    if (RewardedADButton* b = rewardedAD.Get()) b->ADLocation = "IndividualSkinUnlock";
    SetPurchaseType(type);
    if (!skin_->IsItemUnlocked()) {
        // Both states cover the tile in the same way and differ in the frame's colour.
        SetButtonStatus(isStore ? ButtonStatus::LockedHidden : ButtonStatus::Locked);
        return;
    }
    SetButtonStatus(ButtonStatus::UnSelected);
    // The earlier call shows the video object for a Rewarded tile even when the skin is owned;
    // this one hides it again.
    SetPurchaseType(PurchaseType::None);
}

void SelectableStoreElement::SetButtonStatus(ButtonStatus status) {
    status_ = status;
    Color frame;
    switch (status) {
        case ButtonStatus::UnSelected:
            frame = unSelectedColor;
            break;
        case ButtonStatus::Highlight:
            frame = highlightColor;
            break;
        case ButtonStatus::Selected:
            frame = selectedColor;
            break;
        case ButtonStatus::Locked:
            frame = lockedColor;
            break;
        case ButtonStatus::LockedHidden:
            frame = lockedHiddenColor;
            break;
        default:
            return;  // not one of the five: only the status is kept
    }
    // Highlight is left out on purpose of the cover: a tile passed over by the random unlock keeps
    // its picture hidden and shows no new mark.
    const bool shown = status == ButtonStatus::UnSelected || status == ButtonStatus::Selected;
    if (Image* o = outlineImage.Get()) {
        o->SetEnabled(true);
        o->color = frame;
    }
    if (Image* p = storeItemImage.Get()) p->SetEnabled(shown);
    SetActive(hiddenObject, !shown);
    SetActive(selectedMarkObject, status == ButtonStatus::Selected);
    const bool isNew = shown && skin_ && skin_->IsNew();
    SetActive(newMarkObject, isNew);
}

// An owned skin is always kept as None, so its taps go on to the status check. The video object
// follows the type passed in, not the one kept.
void SelectableStoreElement::SetPurchaseType(PurchaseType type) {
    purchaseType_ = skin_ && skin_->IsItemUnlocked() ? PurchaseType::None : type;
    SetRewardedStatus(type == PurchaseType::Rewarded);
}

void SelectableStoreElement::SetRewardedStatus(bool status) {
    SetActive(rewardedADObject, status);
    if (RewardedADButton* b = rewardedAD.Get()) b->SetButtonActiveStatus(true, false);
}

void SelectableStoreElement::OnSelected() {
    switch (purchaseType_) {
        case PurchaseType::Rewarded:
            // The tile's own video unlock (the store itself offers only owned or covered
            // tiles).
            Platform::Haptics::Selection();
            if (skin_) GameAnalyticsEventManager::RewardedADShownEvent(skin_->tag);
            if (RewardedADButton* b = rewardedAD.Get()) b->OnButtonClicked();
            return;
        case PurchaseType::Coins:
            Console::Log("Tried to purchase for coins!");
            return;
        case PurchaseType::None:
            break;
    }
    // Reached only with no purchase route. A locked tile can have none as well, so the status
    // still has to be checked before the skin is picked.
    switch (status_) {
        case ButtonStatus::UnSelected:
            OnConfirmedSelection();
            return;
        case ButtonStatus::Selected:
            return;
        default:
            // Covered (locked, or under the random unlock's highlight): not worn by a tap.
            Refuse();
            return;
    }
}

void SelectableStoreElement::Refuse() {
    // Repeated taps restart the shake, but the buzz comes only if the tile was still.
    if (shake_ <= 0) Platform::Haptics::Light();
    shake_ = kShakeSeconds;
    EventLog::Write("store_tile_refused",
                    {{"tag", skin_ ? skin_->tag : ""}, {"status", int(status_)}});
}

void SelectableStoreElement::Update() {
    RectTransform* rt = displayObject ? displayObject->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // Taken once, before the first shake moves the tile; a later reading could take a shaken
    // position for the resting one.
    if (!haveRest_) {
        restPosition_ = rt->anchoredPosition();
        haveRest_ = true;
    }
    if (shake_ > 0) {
        // Unscaled time keeps the shake running while game time is slowed or stopped.
        shake_ = std::max(0.0f, shake_ - Time::unscaledDeltaTime());
        // t goes from 0 to 1 over the shake, giving three full swings that fade out. The first
        // peak, at t = 1/12, is 14 * 11/12, about 12.8 units, and at t = 1 the offset is zero.
        const float t = 1.0f - shake_ / kShakeSeconds;
        const float dx = kShakeAmplitude * std::sin(t * 6.0f * Mathf::PI) * (1.0f - t);
        rt->SetAnchoredPosition({restPosition_.x + dx, restPosition_.y});
    } else if (rt->anchoredPosition().x != restPosition_.x) {
        // With no shake running, a sideways move made elsewhere is undone here, because the
        // resting position is not read again.
        rt->SetAnchoredPosition(restPosition_);
    }
    // The highlight of the random unlock lifts the tile a little.
    const float s = status_ == ButtonStatus::Highlight ? 1.08f : 1.0f;
    displayObject->transform()->SetLocalScale({s, s, 1});
}

// This only announces the pick; wearing the skin is left to the override, as in
// CharacterDesignStoreElement.
void SelectableStoreElement::OnConfirmedSelection() {
    Platform::Haptics::Selection();
    OnElementSelected.Invoke(this);
}

// The order matters. The skin is unlocked first because SetPurchaseType asks for its lock state,
// and the type and status are cleared before OnSelected, which would otherwise start the video or
// refuse the tap. Listeners of OnSkinUnlocked come last and find the tile finished.
void SelectableStoreElement::UnlockThis() {
    if (!skin_) return;
    skin_->UnlockThisItem();
    SetPurchaseType(PurchaseType::None);
    SetButtonStatus(ButtonStatus::UnSelected);
    OnUnlocked();
    OnSelected();
    OnSkinUnlocked.Invoke(skin_);
}

void SelectableStoreElement::OnRewardedADCompleted() {
    if (skin_) GameAnalyticsEventManager::RewardedADCompletedEvent(skin_->tag);
    UnlockThis();
}

// Skins are compared by identity. Only a Selected tile is set back, so locked and highlighted
// tiles keep their look when something else is worn, and a null worn skin simply clears the mark.
void SelectableStoreElement::UpdateSkinButtonStatus(const Skin* worn) {
    // A locked skin can be drawn without being owned (a design's fixed skirt): its tile stays
    // covered.
    if (worn && worn == skin_.get()) {
        if (skin_->IsItemUnlocked()) SetButtonStatus(ButtonStatus::Selected);
    } else if (status_ == ButtonStatus::Selected) {
        SetButtonStatus(ButtonStatus::UnSelected);
    }
}

void SelectableStoreElement::Reflect(FieldVisitor& v) {
    v.Field("rewardedAD", rewardedAD);
    v.Field("rewardedADObject", rewardedADObject);
    v.Field("displayObject", displayObject);
    v.Field("hiddenObject", hiddenObject);
    v.Field("displaySkinObject", displaySkinObject);
    v.Field("updateDisplayImageSprite", updateDisplayImageSprite);
    v.Field("storeItemImage", storeItemImage);
    v.Field("outlineImage", outlineImage);
    v.Field("selectedColor", selectedColor);
    v.Field("highlightColor", highlightColor);
    v.Field("lockedColor", lockedColor);
    v.Field("lockedHiddenColor", lockedHiddenColor);
    v.Field("unSelectedColor", unSelectedColor);
    v.Field("selectedMarkObject", selectedMarkObject);
    v.Field("newMarkObject", newMarkObject);
}

}  // namespace Game

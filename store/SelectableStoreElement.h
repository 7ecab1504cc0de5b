#pragma once
// One tile of a store page: a skin's picture in a coloured frame. It shows whether the skin is
// worn, owned, locked or under the random unlock's highlight; a tap on an owned skin puts it
// on; the random unlock lands on it through UnlockThis. A tap on a covered tile is refused
// with a shake of the tile: a locked skin is never worn for free.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "store/Skin.h"

namespace Engine {
class GameObject;
class Image;
}  // namespace Engine

namespace Game {

class DisplaySkinObject;
class RewardedADButton;
class StorePage;

class SelectableStoreElement : public Engine::Behaviour {
public:
    enum class ButtonStatus {
        UnSelected = 0,
        Highlight = 1,
        Selected = 2,
        Locked = 3,
        LockedHidden = 4
    };

    Engine::Event<SelectableStoreElement*> OnElementSelected;
    // Raised by any tile that unlocks its skin.
    static inline Engine::Event<std::shared_ptr<Skin>> OnSkinUnlocked;

    Engine::Ref<RewardedADButton> rewardedAD;
    Engine::Ref<Engine::GameObject> rewardedADObject;
    Engine::Ref<Engine::GameObject> displayObject;
    Engine::Ref<Engine::GameObject> hiddenObject;
    Engine::Ref<DisplaySkinObject> displaySkinObject;
    bool updateDisplayImageSprite = true;
    Engine::Ref<Engine::Image> storeItemImage;
    Engine::Ref<Engine::Image> outlineImage;
    Engine::Color selectedColor{1.0f, 0.42f, 0.64f, 1};
    Engine::Color highlightColor{1.0f, 0.8f, 0.25f, 1};
    Engine::Color lockedColor{0.72f, 0.68f, 0.8f, 1};
    Engine::Color lockedHiddenColor{0.72f, 0.68f, 0.8f, 1};
    Engine::Color unSelectedColor{1, 1, 1, 1};
    // Marks on the tile: the worn skin's tick and a skin unlocked in this run.
    Engine::Ref<Engine::GameObject> selectedMarkObject;
    Engine::Ref<Engine::GameObject> newMarkObject;

    Engine::GameObject* DisplayObject() const { return displayObject.Get(); }
    DisplaySkinObject* GetDisplaySkinObject() const;
    StorePage* GetStorePage() const;
    void SetStorePage(StorePage* page);
    ButtonStatus CurrentButtonStatus() const { return status_; }
    const std::shared_ptr<Skin>& ThisSkin() const { return skin_; }
    PurchaseType CurrentPurchaseType() const { return purchaseType_; }
    // Seconds left of the refusal shake (0 when still).
    float RefusalShake() const { return shake_; }

    virtual void OnUnlocked() = 0;
    virtual void Initialize(std::shared_ptr<Skin> skin, PurchaseType type, bool isStore);
    virtual void OnConfirmedSelection();
    virtual void SetButtonStatus(ButtonStatus status);

    void UnlockThis();
    // A tap on the tile (bound in the tile's template).
    void OnSelected();
    void OnRewardedADCompleted();
    void SetPurchaseType(PurchaseType type);
    void SetRewardedStatus(bool status);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

protected:
    // The skin manager's change events: this tile's skin is worn, or another one is.
    void UpdateSkinButtonStatus(const Skin* worn);
    Engine::ScopedConnection wornConnection_;
    std::shared_ptr<Skin> skin_;

private:
    void Refuse();
    Engine::Ref<StorePage> storePage_;
    ButtonStatus status_ = ButtonStatus::UnSelected;
    PurchaseType purchaseType_ = PurchaseType::None;
    float shake_ = 0;
    Engine::Vector2 restPosition_;
    bool haveRest_ = false;
};

}  // namespace Game

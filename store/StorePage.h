#pragma once
// One page of the store (character designs or skirt colours): a horizontal row of sub-pages
// of eight tiles that the player swipes through; the row snaps to the sub-page on view. Also
// the random unlock: a highlight hops over the page's covered tiles, slowing down, and the
// skin it lands on is paid for and unlocked in the same step.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/data/Prefab.h"
#include "engine/ui/EventSystem.h"
#include "store/Skin.h"

namespace Engine {
class HorizontalLayoutGroup;
class ScrollRect;
class Toggle;
}  // namespace Engine

namespace Game {

class SelectableStoreElement;

class StorePage final : public Engine::Behaviour,
                        public Engine::IInitializePotentialDragHandler,
                        public Engine::IEndDragHandler {
public:
    static constexpr int ItemsPerPage = 8;
    static constexpr int RandomUnlockCost = 2250;

    Engine::Ref<Engine::HorizontalLayoutGroup> allPageLayoutGroup;
    std::shared_ptr<Engine::Prefab> pageGridLayoutObject;
    std::shared_ptr<Engine::Prefab> storeElementObject;
    Engine::Ref<Engine::ScrollRect> scrollRect;
    Engine::Ref<Engine::Toggle> tabToggle;
    Engine::Event<bool> OnUnlockAnimationStatusChanged;
    Engine::Event<int> OnPageNumberUpdated;

    // Fills the page: a sub-page for every eight skins, a tile for each.
    void InitializePage(const std::vector<std::shared_ptr<Skin>>& allSkins);
    template <class S>
    void InitializePage(const std::vector<std::shared_ptr<S>>& skins) {
        InitializePage(std::vector<std::shared_ptr<Skin>>(skins.begin(), skins.end()));
    }
    void ClearPage();
    // Starts the random unlock when a tile is covered and the balance holds the price; the
    // coins are taken when the highlight lands, together with the unlock.
    bool TryUnlockRandom();
    bool IsUnlockingRandom() const { return unlocking_; }
    std::vector<SelectableStoreElement*> ReturnLockedElements() const;
    bool IsRandomUnlockAvailable() const { return !ReturnLockedElements().empty(); }
    const std::vector<Engine::Ref<SelectableStoreElement>>& AllStoreElements() const {
        return allStoreElements_;
    }
    int TotalPages() const;
    int ReturnNumberOfPages() const { return TotalPages(); }
    int PageOn() const { return pageOn_; }
    void SortPage();
    void OnScrollRectPositionChanged(Engine::Vector2 pos);
    Engine::Toggle* TabToggle() const;
    std::shared_ptr<Engine::Prefab> StoreElementObject() const { return storeElementObject; }

    // Seconds the highlight rests before hop `hops` (0 first).
    static float HopDelay(int hops);

    void OnInitializePotentialDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void SetPageOn(int value);
    void UpdatePagePosition(bool instant);
    Engine::Routine UpdateWidth(bool adjustPosition);
    Engine::Routine UnlockingRandom();
    float ViewWidthPixels() const;
    Engine::Transform* SubPage(int index) const;
    void EndUnlock();

    std::vector<Engine::Ref<SelectableStoreElement>> allStoreElements_;
    int pageOn_ = 0;
    bool isDragging_ = false;
    bool evaluatePageChange_ = false;
    float additionalVelocity_ = 0;
    bool unlocking_ = false;
    Engine::RoutineHandle unlockRoutine_;
};

}  // namespace Game

#pragma once
// The store screen: two pages (skirt colours, character designs), each with a common (Cool)
// and a rare (Spicy) tab, dots for the sub-page on view, the random unlock for 2250 coins and
// a video for bonus coins beside it. A running random unlock holds the screen: no page or tab
// change, no second unlock, no closing until it has landed.

#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/data/Prefab.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
class GameObject;
class Text;
class Toggle;
class Transform;
}  // namespace Engine

namespace Game {

class RewardedADButton;
class StorePage;

class StoreCanvasControl final : public UICanvasElement {
public:
    enum class StorePageType { CharacterDesign = 0, SkirtColor = 1 };

    Engine::Event<StorePage*> OnStorePageChanged;

    Engine::Ref<StorePage> skirtColorPage;
    Engine::Ref<StorePage> characterDesignPage;
    Engine::Ref<Engine::Transform> pageOnIndicatorLayout;
    std::shared_ptr<Engine::Prefab> pageOnIndicatorObject;
    Engine::Ref<RewardedADButton> rewardedButton;
    Engine::Ref<Engine::GameObject> unlockRandomObject;
    Engine::Ref<Engine::Button> unlockRandomButton;
    Engine::Ref<Engine::Text> bonusCoinPayoutText;
    Engine::Ref<Engine::Text> randomUnlockCostText;
    int bonusCoinPayout = 250;
    Engine::Ref<Engine::Toggle> commonToggle;
    Engine::Ref<Engine::Toggle> rareToggle;
    Engine::Ref<Engine::GameObject> playToUnlockObject;
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<Engine::Button> closeButton;

    StorePage* CurrentStorePage() const;
    StorePage* SkirtColorPage() const;
    StorePage* CharacterDesignPage() const;
    const std::vector<Engine::Ref<Engine::GameObject>>& PageIndicatorObjects() const {
        return pageIndicatorObjects_;
    }
    bool IsUnlocking() const;

    void Activate() override;
    void Deactivate() override;
    void Initialize();
    void SetStorePage(int page);
    void SetStorePage(StorePageType page);
    void Refresh();
    void OnXPressed();
    void OnUnlockRandomPressed();
    void OnRewardedADCompleted();
    void OnRarityChanged(int num);
    void OnExitAnimationCompleted();

    void Awake() override;
    void Start() override;
    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void PageUnlockStatusChanged(bool animating);
    void UpdatePageIndicator(int pageNum);
    void DestroyDots();
    Engine::Routine RebuildDots();

    Engine::Ref<StorePage> currentPage_;
    bool shown_ = false;
    std::vector<Engine::Ref<Engine::GameObject>> pageIndicatorObjects_;
    Engine::ScopedConnection pageConnection_;
    Engine::ScopedConnection unlockConnections_[2];
};

}  // namespace Game

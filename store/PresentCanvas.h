#pragma once
// The present screen over the 3D present: the offer's headline and the skin's picture, an
// open button for a free present, a video and a decline button for a special one. Opening
// unlocks the skin, puts it on and records the level; an offer opens or is declined once.

#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
class GameObject;
class Image;
class Text;
}  // namespace Engine

namespace Game {

class RewardedADButton;
class Skin;

class PresentCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<RewardedADButton> adButton;
    std::vector<Engine::Ref<Engine::GameObject>> freeObjects;
    std::vector<Engine::Ref<Engine::GameObject>> rewardedObjects;
    Engine::Ref<Engine::Text> newUnlockType;
    Engine::Ref<Engine::Image> skinPreviewImage;
    Engine::Ref<Engine::Button> openButton;
    Engine::Ref<Engine::Button> noThanksButton;

    const std::shared_ptr<Skin>& OfferedSkin() const { return skin_; }
    bool IsFree() const { return isFree_; }
    bool Answered() const { return answered_; }

    void Initialize(bool isFree, std::shared_ptr<Skin> skin);
    void Activate() override;
    void Deactivate() override;
    void OnFreeOpenPressed();
    void OnRewardedVideoCompleted();
    void OnNoThanksPressed();
    void OnExitAnimationCompleted();

    void Awake() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void UnlockSkin();
    std::shared_ptr<Skin> skin_;
    bool isFree_ = true;
    bool answered_ = false;
};

}  // namespace Game

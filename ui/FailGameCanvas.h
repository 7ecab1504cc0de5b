#pragma once
// The fail screen: try the level again, or skip it after a video.

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
class GameObject;
}  // namespace Engine

namespace Game {

class RewardedADButton;

class FailGameCanvas final : public UICanvasElement {
public:
    Engine::Ref<RewardedADButton> adButton;
    Engine::Ref<Engine::Button> retryButton;
    Engine::Ref<Engine::Animator> anim;

    void OnRetryPressed();
    // The skip: the next level whatever this slot was; a special level is not played again.
    void OnSkipADCompleted();

    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    bool answered_ = false;
};

}  // namespace Game

#pragma once
// The offer of the special level: play it after a video, or go back to the start screens.

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
class GameObject;
}  // namespace Engine

namespace Game {

class RewardedADButton;

class SpecialUnlockCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<RewardedADButton> adButton;
    Engine::Ref<Engine::Button> noThanksButton;

    void OnNoThanksPressed();
    void OnRewardedADCompleted();

    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    bool answered_ = false;
};

}  // namespace Game

#pragma once
// The offer of the special level. Accepting needs a rewarded video, which the game cannot
// play yet; the screen offers only "no thanks", back to the start screens.

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Button;
}

namespace Game {

class SpecialUnlockCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Button> noThanksButton;

    void OnNoThanksPressed();
    void OnRewardedADCompleted();

    void Activate() override;
    void Deactivate() override;
    void Awake() override;

private:
    void Build();
    bool built_ = false;
};

}  // namespace Game

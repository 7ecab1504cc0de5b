#pragma once
// The win screen: the level's gems, the reached multiplier and the total counting up; the next
// button pays out the multiplier's bonus with flying coins and moves on to the next level.

#include <vector>

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Button;
class RectTransform;
class Text;
}  // namespace Engine

namespace Game {

class Coin;

class EndGameCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Text> gemsText;
    Engine::Ref<Engine::Text> multiplierText;
    Engine::Ref<Engine::Text> totalText;
    Engine::Ref<Engine::Button> nextButton;
    int multiplier = 1;
    float currentTotal = 0;
    int targetTotal = 0;

    void OnNextButtonPressed();
    bool PayoutRunning() const { return payoutRunning_; }

    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Update() override;

private:
    void Build();
    Engine::Routine DelayRestartLevel(int numCoins);
    Engine::Ref<Engine::RectTransform> content_;
    std::vector<Engine::Ref<Coin>> coinsWaiting_;
    bool payoutRunning_ = false;
    float shownFor_ = 0;
    bool built_ = false;
};

}  // namespace Game

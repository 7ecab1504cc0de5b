#pragma once
// The win screen: the level's gems, the reached multiplier and the total counting up. The
// payout credits, at once, what the total shows beyond the gems already credited when they
// were collected, sends twenty coins flying to the counter and moves on to the next level
// once they have arrived. It runs once: a second press or a late video pays nothing more.

#include <vector>

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
class GameObject;
class Text;
}  // namespace Engine

namespace Game {

class Coin;
class RewardedADButton;

class EndGameCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Text> gemsText;
    Engine::Ref<Engine::Text> multiplierText;
    Engine::Ref<Engine::Text> totalText;
    Engine::Ref<RewardedADButton> collectx3Button;
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<Engine::Button> nextButton;
    int multiplier = 1;
    float currentTotal = 0;
    int targetTotal = 0;

    // What the screen shows and pays for the level's coins (`collected`, the gems already
    // multiplied by a reached hoop's `multiplier`): the gems before the multiplier, the total
    // counted up to, and what the payout credits: the total beyond the gems, which were
    // credited one by one on the track.
    struct Amounts {
        int gems = 0, total = 0, payout = 0;
        bool operator==(const Amounts&) const = default;
    };
    static Amounts AmountsFor(int collected, int multiplier, bool hoopReached, bool tripled);

    int Gems() const { return gems_; }
    bool PayoutRunning() const { return payoutStarted_; }
    bool Counting() const { return counting_; }

    void Activate() override;
    void Deactivate() override;
    void OnEntranceAnimationCompleted();
    void OnCollectx3Completed();
    void OnNextButtonPressed();

    void Awake() override;
    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void StartPayout(int numCoins);
    Engine::Routine DelayRestartLevel(int numCoins);
    std::vector<Engine::Ref<Coin>> coinsWaiting_;
    int gems_ = 0;
    bool hoopReached_ = false;
    bool tripled_ = false;
    bool counting_ = false;
    bool payoutStarted_ = false;
    float tick_ = 0;
};

}  // namespace Game

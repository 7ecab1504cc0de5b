#pragma once
// The rate-me screen: asks for a rating in the app store. "Yes" opens the game's listing
// (its address is a setting of this screen; "{id}" stands for the package identifier)
// through the platform's link opener; either answer returns to the start screens.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
}  // namespace Engine

namespace Game {

class RateMeCanvasControl final : public UICanvasElement {
public:
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<Engine::Button> yesButton;
    Engine::Ref<Engine::Button> noThanksButton;
    std::string storeAddress = "https://play.google.com/store/apps/details?id={id}";
    // The levels (the stored counter, after a win) at whose start screen it asks, unless the
    // player agreed to rate before; each is asked at most once per run.
    std::vector<int> askAtLevels{8, 25, 60};

    // Whether the start screen of `level` asks (true at most once per level and run).
    bool TakeAsk(int level);
    std::string StoreUrl() const;

    void OnYesPressed();
    void OnNoThanksPressed();
    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    bool answered_ = false;
};

}  // namespace Game

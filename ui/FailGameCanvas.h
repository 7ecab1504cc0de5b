#pragma once
// The fail screen: try the level again.

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Button;
class RectTransform;
}  // namespace Engine

namespace Game {

class FailGameCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Button> retryButton;

    void OnRetryPressed();

    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Update() override;

private:
    void Build();
    Engine::Ref<Engine::RectTransform> content_;
    float shownFor_ = 0;
    bool built_ = false;
};

}  // namespace Game

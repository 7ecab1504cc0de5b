#pragma once
// The start screen: a pulsing "tap to play" and the strip of the current world's eight slots
// (past, now, future; marks for bonus levels and presents).

#include <vector>

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class RectTransform;
class Text;
}  // namespace Engine

namespace Game {

class PreGameCanvas final : public UICanvasElement {
public:
    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Update() override;

private:
    void Build();
    void RefreshStrip();
    Engine::Ref<Engine::RectTransform> content_;
    Engine::Ref<Engine::RectTransform> tapHint_;
    Engine::Ref<Engine::RectTransform> strip_;
    Engine::Ref<Engine::RectTransform> currentSlot_;
    float shownFor_ = 0;
    bool built_ = false;
};

}  // namespace Game

#pragma once
// The screens' motion, driven by their animator ("Active", states Hidden, Entrance, Shown,
// Exit): the content pops or slides in with a little overshoot and fades; on the way out it
// shrinks and fades. While the screen is leaving or hidden its controls take no taps, so a
// button pressed during the exit does nothing.

#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {
class CanvasGroup;
class RectTransform;
}  // namespace Engine

namespace Game {

class ScreenAnimator final : public Engine::Behaviour, public Engine::IAnimatorDriver {
public:
    enum class Style { Pop = 0, SlideUp = 1, SlideDown = 2, Fade = 3 };

    Engine::Ref<Engine::RectTransform> content;
    Engine::Ref<Engine::CanvasGroup> group;
    Style style = Style::Pop;
    float slideDistance = 700;  // canvas units

    // 0 hidden … 1 fully shown, as last driven.
    float Shown() const { return shown_; }

    void Drive(const Engine::Animator& animator, float deltaTime) override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::Vector2 rest_;
    bool haveRest_ = false;
    float shown_ = 0;
};

}  // namespace Game

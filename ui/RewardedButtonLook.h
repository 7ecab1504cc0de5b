#pragma once
// How a rewarded-video button looks in its animator's states: faded with a turning spinner
// while no video is ready (nothing waits in silence), full with its video mark once one is,
// squashed for the moment of the press.

#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class CanvasGroup;
class GameObject;
class Transform;
}  // namespace Engine

namespace Game {

class RewardedButtonLook final : public Engine::Behaviour, public Engine::IAnimatorDriver {
public:
    Engine::Ref<Engine::CanvasGroup> group;
    Engine::Ref<Engine::Transform> spinner;
    Engine::Ref<Engine::GameObject> readyMark;

    void Drive(const Engine::Animator& animator, float deltaTime) override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    float phase_ = 0;
};

}  // namespace Game

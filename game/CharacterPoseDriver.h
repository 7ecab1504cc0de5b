#pragma once
// Turns the character animator's states into the procedural girl's pose: running legs and
// arms, the twirl, arms raised on a fan, the fall, the dance, the lean on a rail. The parts
// are siblings under the model, so each can become a free body when she goes limp.

#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {
class Transform;
}

namespace Game {

class CharacterPoseDriver final : public Engine::Component, public Engine::IAnimatorDriver {
public:
    Engine::Ref<Engine::Transform> torso;
    Engine::Ref<Engine::Transform> armL, armR, legL, legR;
    Engine::Ref<Engine::Transform> skirtVisual;
    // Joint positions in the model's space, standing still.
    Engine::Vector3 torsoPivot{0, 0.75f, 0};
    Engine::Vector3 shoulderL{-0.2f, 1.22f, 0}, shoulderR{0.2f, 1.22f, 0};
    Engine::Vector3 hipL{-0.09f, 0.72f, 0}, hipR{0.09f, 0.72f, 0};
    Engine::Vector3 skirtPivot{0, 0.76f, 0};

    void Drive(const Engine::Animator& animator, float deltaTime) override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void Place(Engine::Transform* part, Engine::Vector3 pivot, Engine::Quaternion local);
    Engine::Quaternion bodyRot_;
    Engine::Vector3 bodyOffset_;
    float phase_ = 0;
    float spin_ = 0;
    float armsUp_ = 0;
    float lean_ = 0;
    float fall_ = 0;
};

}  // namespace Game

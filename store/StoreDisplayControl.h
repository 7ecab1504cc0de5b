#pragma once
// The store's 3D display: the character on a podium, wearing what the player puts on; it
// jiggles at every change and throws confetti when a skin is unlocked. Shown while the game is
// in the store.

#include <vector>

#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Engine {
class Animator;
class ParticleSystem;
class Transform;
}  // namespace Engine

namespace Game {

class StoreDisplayControl final : public Engine::Behaviour, public Engine::IAnimatorDriver {
public:
    static StoreDisplayControl* Instance() { return instance_.Get(); }

    Engine::Ref<Engine::Animator> anim;
    std::vector<Engine::Ref<Engine::ParticleSystem>> confettiUnlockSystem;
    // What the entrance scales in and the jiggle squashes: the podium with the character.
    Engine::Ref<Engine::Transform> displayRoot;

    void Activate();
    void Deactivate();
    void OnUnlock();
    void OnExitAnimationCompleted();

    void Drive(const Engine::Animator& animator, float deltaTime) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<StoreDisplayControl> instance_;
    Engine::ScopedConnection designConnection_, skirtConnection_;
};

}  // namespace Game

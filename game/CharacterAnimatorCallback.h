#pragma once
// Beside the character's animator: the end of the fall animation kills the player.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Game {

class PlayerControl;

class CharacterAnimatorCallback final : public Engine::Behaviour {
public:
    Engine::Ref<PlayerControl> player;

    void OnFallAnimationCompleted();

    void Awake() override;
    void Start() override;
};

}  // namespace Game

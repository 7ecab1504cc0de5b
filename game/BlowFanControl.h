#pragma once
// A headwind fan's volume: a player inside is braked and pushed back.

#include "engine/core/Component.h"

namespace Game {

class BlowFanControl final : public Engine::Behaviour {
public:
    void OnTriggerStay(Engine::Collider* other) override;
    void OnTriggerEnter(Engine::Collider* other) override;
};

}  // namespace Game

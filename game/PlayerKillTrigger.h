#pragma once
// A volume that kills the player who enters it (the drop below the track, the top of the
// hoops).

#include "engine/core/Component.h"

namespace Game {

class PlayerKillTrigger final : public Engine::Behaviour {
public:
    void OnTriggerEnter(Engine::Collider* other) override;
};

}  // namespace Game

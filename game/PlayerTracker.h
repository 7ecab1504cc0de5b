#pragma once
// An object that follows the player's position (the camera rig's target).

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Transform;
}

namespace Game {

class PlayerTracker final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Transform> playerTransform;
    void LateUpdate() override;
};

}  // namespace Game

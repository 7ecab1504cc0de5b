#pragma once
// Keeps only the stretch of a level around the player active: the level's parts far ahead
// come to life as she approaches and those well behind her go to sleep. What is asleep is not
// drawn, stepped or updated, which is most of a level at any moment. The finish (line, fan,
// hoops, their end) and the bonus zone stay awake all along, since others look them up.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Game {

class LevelStreamer final : public Engine::Behaviour {
public:
    float ahead = 110.0f;  // units in front of the player that are awake
    float behind = 15.0f;  // units behind her that stay awake

    // Sorts the level's parts along the track and puts the far ones to sleep.
    void Begin(Engine::Transform* player);
    void LateUpdate() override;

private:
    struct Part {
        Engine::Ref<Engine::GameObject> object;
        float zMin, zMax;
    };
    std::vector<Part> parts_;
    Engine::Ref<Engine::Transform> player_;
};

}  // namespace Game

#pragma once
// An animation event that deactivates its own object ("Deactivate").

#include "engine/core/Component.h"

namespace Game {

class SimpleAnimationCallbackHandler final : public Engine::Behaviour {
public:
    void Deactivate();
    void Awake() override;
};

}  // namespace Game

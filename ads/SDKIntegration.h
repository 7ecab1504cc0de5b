#pragma once
// Starts the analytics SDK and the social SDK when the game starts; lives for the process.
// A second one (from a later load of its scene) removes itself without starting anything.

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace Game {

class SDKIntegration final : public Engine::Behaviour {
public:
    static SDKIntegration* Instance() { return instance_.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    static inline Engine::Ref<SDKIntegration> instance_;
};

}  // namespace Game

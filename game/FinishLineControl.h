#pragma once
// The finish line's volume: a player crossing it enters the finale, held over the finish fan.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Game {

class FinishLineControl final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::GameObject> fanObject;

    static FinishLineControl* Instance() { return instance_.Get(); }
    Engine::GameObject* FanObject() const { return fanObject.Get(); }

    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<FinishLineControl> instance_;
};

}  // namespace Game

#pragma once
// Base of the obstacles that cut the skirt once when the player runs into them. Elements whose
// z is within 0.1 of the last one triggered (a row across the track) cut only once together.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Collider;
}

namespace Game {

class PlayerControl;

class DamageGameplayElement : public Engine::Behaviour {
public:
    int damageValue = -10;
    std::vector<Engine::Ref<DamageGameplayElement>> linkedObjects;

    static float LastZ() { return lastZ_; }
    static void SetLastZ(float z) { lastZ_ = z; }
    bool HasTriggered() const { return hasTriggered_; }

    void TriggerThis(PlayerControl* player);

    void Start() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void Reflect(Engine::FieldVisitor& v) override;

protected:
    virtual void OnTrigger() = 0;
    // What the player hears when this element hits her: the skirt tearing, unless the element
    // sounds different.
    virtual const char* HitSound() const { return "cutter"; }

private:
    // Linked elements go off with the one hit, silently: one hit, one sound.
    void Trigger(PlayerControl* player, bool sound);

    static inline float lastZ_ = -5000.0f;
    bool hasTriggered_ = false;
};

}  // namespace Game

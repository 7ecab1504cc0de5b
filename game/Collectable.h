#pragma once
// Base of the pick-ups: once the skirt touches one it flies to the player and is collected.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Game {

class PlayerControl;

class Collectable : public Engine::Behaviour {
public:
    PlayerControl* CharacterTarget() const;
    void SetCharacterTarget(PlayerControl* player);
    bool HasCollected() const { return hasCollected_; }

    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

protected:
    virtual void OnCollect() = 0;
    bool collectInstant_ = false;

private:
    Engine::Ref<PlayerControl> characterTarget_;
    bool hasCollected_ = false;
};

}  // namespace Game

/*
 * Waits idle until a player is set as the target, then collects either on the next update or after
 * flying to a point half a unit above the player's position. What collecting means is left to
 * OnCollect.
 */
#include "game/Collectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "game/PlayerControl.h"

namespace Game {
using namespace Engine;

PlayerControl* Collectable::CharacterTarget() const {
    return characterTarget_.Get();
}

void Collectable::SetCharacterTarget(PlayerControl* player) {
    characterTarget_ = player;
}

void Collectable::Update() {
    if (hasCollected_ || !characterTarget_) return;
    if (collectInstant_) {
        hasCollected_ = true;
        OnCollect();
        return;
    }
    const Vector3 target = characterTarget_->transform()->position() + Vector3::Up() * 0.5f;
    const Vector3 p =
        Vector3::MoveTowards(transform()->position(), target, Time::deltaTime() * 32.0f);
    transform()->SetPosition(p);
    if (Vector3::Distance(p, target) < 0.05f) {
        // Set before the call so that a further update cannot collect the same piece twice.
        hasCollected_ = true;
        OnCollect();
    }
}

void Collectable::Reflect(FieldVisitor& v) {
    v.Field("collectInstant", collectInstant_);
}

}  // namespace Game

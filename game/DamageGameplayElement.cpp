/*
 * Turns a player's touch into a skirt cut, a sound and the subclass's OnTrigger, then passes the
 * hit on to linked elements. The z of the last hit is static, so every element shares it.
 */
#include "game/DamageGameplayElement.h"

#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Collider.h"
#include "game/PlayerControl.h"
#include "game/SkirtControl.h"

namespace Game {
using namespace Engine;

void DamageGameplayElement::Start() {
    // The static outlives a scene; without this reset, a new level's elements could lie behind the
    // last hit.
    lastZ_ = -5000.0f;
}

void DamageGameplayElement::OnTriggerEnter(Collider* other) {
    if (!other || hasTriggered_) return;
    // After a hit at z 50, an element at 50.05 is ignored and one at 50.2 counts.
    if (transform()->position().z <= lastZ_ + 0.1f) return;
    if (auto* player = other->gameObject()->GetComponent<PlayerControl>()) TriggerThis(player);
}

void DamageGameplayElement::TriggerThis(PlayerControl* player) {
    Trigger(player, true);
}

void DamageGameplayElement::Trigger(PlayerControl* player, bool sound) {
    if (hasTriggered_ || !player) return;
    lastZ_ = transform()->position().z;
    // Set before the links are followed, so elements linked in a circle stop after one round.
    hasTriggered_ = true;
    EventLog::Write("damage", {{"element", std::string(TypeName())},
                               {"name", gameObject()->GetName()},
                               {"amount", damageValue},
                               {"z", lastZ_}});
    if (sound) Audio::PlayEffect(HitSound());
    if (SkirtControl* skirt = player->Skirt()) skirt->IncrementSkirt(damageValue);
    OnTrigger();
    for (auto& linked : linkedObjects)
        if (linked && linked.Get() != this) linked->Trigger(player, false);
}

void DamageGameplayElement::Reflect(FieldVisitor& v) {
    v.Field("damageValue", damageValue);
    v.Field("linkedObjects", linkedObjects);
}

}  // namespace Game

/*
 * Holds a runner back for as long as its collider stays in the volume: entering writes one log
 * event, and the stay callback raises the player's blow-back flag again each time. Colliders whose
 * own object has no PlayerControl are ignored.
 */
#include "game/BlowFanControl.h"

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/PlayerControl.h"

namespace Game {
using namespace Engine;

void BlowFanControl::OnTriggerEnter(Collider* other) {
    if (other && other->gameObject()->GetComponent<PlayerControl>())
        EventLog::Write("blow_fan", {{"z", transform()->position().z}});
}

void BlowFanControl::OnTriggerStay(Collider* other) {
    if (!other) return;
    if (auto* player = other->gameObject()->GetComponent<PlayerControl>())
        player->SetBlowBack(true);
}

BILLOW_COMPONENT(BlowFanControl);

}  // namespace Game

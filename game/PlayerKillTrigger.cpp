/*
 * Passes a player's entry into the volume on to PlayerControl::Kill, which decides what it means.
 * PlayerControl must be on the collider's own object, as parents are not searched.
 */
#include "game/PlayerKillTrigger.h"

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/PlayerControl.h"

namespace Game {
using namespace Engine;

void PlayerKillTrigger::OnTriggerEnter(Collider* other) {
    if (!other) return;
    if (auto* player = other->gameObject()->GetComponent<PlayerControl>()) {
        // Logged before Kill, so entries that change nothing are recorded too.
        EventLog::Write("kill_volume", {{"name", gameObject()->GetName()},
                                        {"z", player->transform()->position().z}});
        player->Kill();
    }
}

BILLOW_COMPONENT(PlayerKillTrigger);

}  // namespace Game

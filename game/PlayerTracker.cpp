/*
 * Copies the player's position each frame, after finding her by a search through the scenes.
 */
#include "game/PlayerTracker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "game/PlayerControl.h"

namespace Game {
using namespace Engine;

void PlayerTracker::LateUpdate() {
    if (playerTransform) {
        transform()->SetPosition(playerTransform->position());
        return;
    }
    // Runs only while no player is held, including after the ref goes null; following starts the
    // frame after she is found.
    for (Scene* s : SceneManager::AllScenes())
        for (auto& root : s->rootObjects())
            if (auto* p = root->GetComponentInChildren<PlayerControl>()) {
                playerTransform = p->transform();
                return;
            }
}

BILLOW_COMPONENT(PlayerTracker);

}  // namespace Game

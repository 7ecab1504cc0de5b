/*
 * Turns an animation event into the player's death. Awake registers the handler under the event's
 * name, Start finds the player among the parents, and without one the event does nothing.
 */
#include "game/CharacterAnimatorCallback.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/PlayerControl.h"

namespace Game {

void CharacterAnimatorCallback::Awake() {
    RegisterMessage("OnFallAnimationCompleted",
                    [this](const std::string&) { OnFallAnimationCompleted(); });
}

void CharacterAnimatorCallback::Start() {
    player = GetComponentInParent<PlayerControl>();
}

void CharacterAnimatorCallback::OnFallAnimationCompleted() {
    if (player) player->Kill();
}

BILLOW_COMPONENT(CharacterAnimatorCallback);

}  // namespace Game

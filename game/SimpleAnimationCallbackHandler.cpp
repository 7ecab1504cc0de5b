/*
 * Binds the message name "Deactivate" to a method that switches off the component's own game
 * object, so an animation event can trigger it.
 */
#include "game/SimpleAnimationCallbackHandler.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Game {

void SimpleAnimationCallbackHandler::Awake() {
    RegisterMessage("Deactivate", [this](const std::string&) { Deactivate(); });
}

void SimpleAnimationCallbackHandler::Deactivate() {
    gameObject()->SetActive(false);
}

BILLOW_COMPONENT(SimpleAnimationCallbackHandler);

}  // namespace Game

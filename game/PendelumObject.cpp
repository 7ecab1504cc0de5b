/*
 * Registers the pendulum component, whose own OnTrigger adds nothing to DamageGameplayElement.
 */
#include "game/PendelumObject.h"

#include "engine/core/TypeRegistry.h"

namespace Game {

BILLOW_COMPONENT(PendelumObject);

}  // namespace Game

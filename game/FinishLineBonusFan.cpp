/*
 * Registers the fan marker, which has no behaviour of its own.
 */
#include "game/FinishLineBonusFan.h"

#include "engine/core/TypeRegistry.h"

namespace Game {

BILLOW_COMPONENT(FinishLineBonusFan);

}  // namespace Game

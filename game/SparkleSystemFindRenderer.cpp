/*
 * Registers the marker type that SkirtControl::Start searches for.
 */
#include "game/SparkleSystemFindRenderer.h"

#include "engine/core/TypeRegistry.h"

namespace Game {

BILLOW_COMPONENT(SparkleSystemFindRenderer);

}  // namespace Game

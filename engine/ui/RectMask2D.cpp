/*
 * Registers the mask component, which has no fields to reflect.
 */
#include "engine/ui/RectMask2D.h"

#include "engine/core/TypeRegistry.h"

namespace Engine {
BILLOW_COMPONENT(RectMask2D);
}

/*
 * Registers the tile's picture holder as a component and exposes its image reference to
 * reflection.
 */
#include "store/DisplaySkinObject.h"

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"

namespace Game {

void DisplaySkinObject::Reflect(Engine::FieldVisitor& v) {
    v.Field("colorImage", colorImage);
}

BILLOW_COMPONENT(DisplaySkinObject);

}  // namespace Game

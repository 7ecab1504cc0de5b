/*
 * Exposes the four margins to reflection under their own names.
 */
#include "engine/ui/RectOffset.h"

#include "engine/core/Reflection.h"

namespace Engine {

void RectOffset::Reflect(FieldVisitor& v) {
    v.Field("left", left);
    v.Field("right", right);
    v.Field("top", top);
    v.Field("bottom", bottom);
}

}  // namespace Engine

/*
 * Registers the component and exposes to reflection the overrides that LayoutGroup reads when it
 * skips or measures a child.
 */
#include "engine/ui/LayoutElement.h"

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(LayoutElement);

void LayoutElement::Reflect(FieldVisitor& v) {
    v.Field("ignoreLayout", ignoreLayout);
    v.Field("preferredWidth", preferredWidth);
    v.Field("preferredHeight", preferredHeight);
}

}  // namespace Engine

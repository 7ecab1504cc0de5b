/*
 * Answers a component's questions through its game object, treating a missing one as inactive, and
 * reports enabled changes to Lifecycle.
 */
#include "engine/core/Component.h"

#include <typeindex>

#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Set before the call so that Lifecycle sees the new state.
    enabled_ = enabled;
    Lifecycle::ComponentEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

std::string_view Component::TypeName() const {
    // typeid of the dereferenced pointer gives the most derived type, so subclasses need no
    // override.
    const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(*this)));
    return info ? std::string_view(info->name) : std::string_view();
}

}  // namespace Engine

/*
 * Keeps enabled lights in one list, oldest first, so Main() returns the light enabled longest and
 * a light enabled again goes to the back.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(Light);

namespace {
std::vector<Light*>& List() {
    static std::vector<Light*> list;
    return list;
}
}  // namespace

// Leaves the list here too, so Main() cannot return a destroyed light.
Light::~Light() {
    OnDisable();
}
void Light::OnEnable() {
    if (std::find(List().begin(), List().end(), this) == List().end()) List().push_back(this);
}
void Light::OnDisable() {
    List().erase(std::remove(List().begin(), List().end(), this), List().end());
}
Light* Light::Main() {
    return List().empty() ? nullptr : List().front();
}

void Light::Reflect(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("intensity", intensity);
}

}  // namespace Engine

#include "ui/ButtonSquash.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Selectable.h"

namespace Game {
using namespace Engine;

void ButtonSquash::Update() {
    Selectable* b = button.Get();
    const float target = b && b->isPressed() ? pressedScale : 1.0f;
    // A stiff spring: quick to squash, a small bounce on release.
    const float dt = std::min(Time::unscaledDeltaTime(), 1.0f / 30.0f);
    velocity_ += ((target - scale_) * 900.0f - velocity_ * 30.0f) * dt;
    scale_ += velocity_ * dt;
    // Only a change: a button at rest leaves its screen unchanged.
    if (const Vector3 s{scale_, scale_, 1}; !(transform()->localScale() == s))
        transform()->SetLocalScale(s);
}

void ButtonSquash::Reflect(FieldVisitor& v) {
    v.Field("button", button);
    v.Field("pressedScale", pressedScale);
}

BILLOW_COMPONENT(ButtonSquash);

}  // namespace Game

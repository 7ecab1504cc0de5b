/*
 * Rewrites the object's local scale every update from a sine of unscaled time, so a scale set
 * elsewhere does not last; both tuning fields are reflected.
 */
#include "ui/UIPulse.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "ui/UIMotion.h"

namespace Game {
using namespace Engine;

void UIPulse::Update() {
    const float k = UIMotion::Pulse(Time::unscaledTime(), amount, rate);
    transform()->SetLocalScale({k, k, 1});
}

void UIPulse::Reflect(FieldVisitor& v) {
    v.Field("amount", amount);
    v.Field("rate", rate);
}

BILLOW_COMPONENT(UIPulse);

}  // namespace Game

/*
 * Builds a Bullet sphere from a radius and the object's scale, and signals a shape change whenever
 * the radius is set.
 */
#include "engine/physics/SphereCollider.h"

#include <btBulletDynamicsCommon.h>

#include <fmt/format.h>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(SphereCollider);

void SphereCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}

void SphereCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("radius", radius_);
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale,
                                                              std::string& why) const {
    // Radius 0.5 at scale (1, 3, 2) gives 1.5. If all three axes are negative, the result is
    // negative and is refused below.
    const float r = radius_ * std::max({scale.x, scale.y, scale.z});
    // A refusal returns null and leaves the reason in `why`.
    if (!std::isfinite(r) || !(r > 0.0f)) {
        why = fmt::format("an unusable radius {} at scale ({}, {}, {})", radius_, scale.x, scale.y,
                          scale.z);
        return nullptr;
    }
    return std::make_unique<btSphereShape>(r);
}

}  // namespace Engine

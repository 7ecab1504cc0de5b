/*
 * Turns a capsule's radius, height and axis into a Bullet shape at the transform's scale. The
 * setters store any value and call ShapeChanged; the checks wait until CreateShape, which returns
 * a shape or fills `why` and returns null.
 */
#include "engine/physics/CapsuleCollider.h"

#include <btBulletDynamicsCommon.h>

#include <fmt/format.h>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(CapsuleCollider);

void CapsuleCollider::SetRadius(float r) {
    radius_ = r;
    ShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
    height_ = h;
    ShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
    direction_ = axis;
    ShapeChanged();
}

void CapsuleCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("radius", radius_);
    v.Field("height", height_);
    v.Field("direction", direction_);
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 scale,
                                                               std::string& why) const {
    if (direction_ < 0 || direction_ > 2) {
        why = fmt::format("an unknown direction {}", direction_);
        return nullptr;
    }
    const float along = scale[direction_];
    // The two axes across the capsule, found by wrapping modulo 3: for direction 1 these are
    // components 2 and 0.
    const float across = std::max(scale[(direction_ + 1) % 3], scale[(direction_ + 2) % 3]);
    const float r = radius_ * across;
    const float h = height_ * along;
    if (!std::isfinite(r) || !std::isfinite(h) || !(r > 0.0f) || !(h > 0.0f)) {
        why = fmt::format("an unusable radius {} or height {} at scale ({}, {}, {})", radius_,
                          height_, scale.x, scale.y, scale.z);
        return nullptr;
    }
    // Bullet's height is the cylinder between the caps.
    const float cylinder = std::max(0.0f, h - 2.0f * r);
    // btCapsuleShape stands along Y, so the default case serves YAxis. Radius 0.5 and height 2 at
    // scale 1 leave a cylinder of 1; height 0.8 gives max(0, -0.2) = 0, a sphere.
    switch (direction_) {
        case XAxis:
            return std::make_unique<btCapsuleShapeX>(r, cylinder);
        case ZAxis:
            return std::make_unique<btCapsuleShapeZ>(r, cylinder);
        default:
            return std::make_unique<btCapsuleShape>(r, cylinder);
    }
}

}  // namespace Engine

/*
 * Turns a full edge-length size, multiplied by a scale, into a Bullet box, or gives back null and
 * a reason when the result is unusable.
 */
#include "engine/physics/BoxCollider.h"

#include <btBulletDynamicsCommon.h>

#include <fmt/format.h>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(BoxCollider);

void BoxCollider::SetSize(Vector3 s) {
    size_ = s;
    ShapeChanged();
}

void BoxCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    v.Field("size", size_);
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale, std::string& why) const {
    const Vector3 half = Vector3::Scale(size_, scale) * 0.5f;
    // One zero or negative axis is enough to refuse: size 2 at scale -1 gives a half extent of -1.
    if (!half.IsFinite() || !(half.x > 0.0f) || !(half.y > 0.0f) || !(half.z > 0.0f)) {
        why = fmt::format("an unusable size ({}, {}, {}) at scale ({}, {}, {})", size_.x, size_.y,
                          size_.z, scale.x, scale.y, scale.z);
        return nullptr;
    }
    auto shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
    // Bullet's margin must stay inside thin boxes.
    const float smallest = std::min({half.x, half.y, half.z});
    // A smallest half extent of 0.02 caps the margin at 0.01; a margin already below that stays.
    if (shape->getMargin() > smallest * 0.5f) shape->setMargin(smallest * 0.5f);
    return shape;
}

}  // namespace Engine

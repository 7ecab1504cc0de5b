/*
 * Passes a collider's changes on to the physics world, which holds its shape and pose. state_ is
 * set while the world has the collider registered; without it the setters store the field and tell
 * nobody.
 */
#include "engine/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/Reflection.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

Collider::~Collider() {
    if (state_)
        if (PhysicsWorld* w = PhysicsWorld::IfInstalled()) w->RemoveCollider(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    if (state_) PhysicsWorld::Get().ColliderTriggerChanged(this);
}

void Collider::SetCenter(Vector3 c) {
    center_ = c;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    if (state_) PhysicsWorld::Get().ColliderShapeChanged(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    PhysicsWorld* w = PhysicsWorld::IfInstalled();
    return w ? w->AttachedBody(this) : nullptr;
}

bool Collider::hasUsableSize() const {
    PhysicsWorld* w = PhysicsWorld::IfInstalled();
    // Applies pending size and scale changes first, so the answer fits the present fields and not
    // the last step's shape.
    if (w && state_) w->SyncTransforms();
    return w && w->HasShape(this);
}

void Collider::Reflect(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger_);
    v.Field("center", center_);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().AddCollider(this);
}

void Collider::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::IfInstalled()) w->RemoveCollider(this);
}

}  // namespace Engine

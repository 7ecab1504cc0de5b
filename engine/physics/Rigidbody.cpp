/*
 * Keeps a body's settings and sends every call one of two ways, depending on whether `state_` is
 * set. While it is, velocities and pose are read from the Bullet body that PhysicsWorld keeps;
 * otherwise the component's own fields and its transform stand in. Setters store the new value
 * first and then tell the world that the settings changed. Forces, torques and Move targets are
 * only gathered here, for the world to use at its next step. OnEnable and OnDisable move the body
 * into and out of the world.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

BILLOW_COMPONENT(Rigidbody);

namespace {
btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
}  // namespace

Rigidbody::~Rigidbody() {
    // `state_` still set means the body is still in the world, which would be left holding a
    // dangling pointer. IfInstalled is used instead of Get because at shutdown the world may
    // already be gone.
    if (state_)
        if (PhysicsWorld* w = PhysicsWorld::IfInstalled()) w->RemoveBody(this);
}

// Passes `ok` through, so callers return early and keep their old value. One flag serves all the
// setters: after a NaN velocity has been logged, an infinite mass on the same body is refused
// silently, which keeps a per-frame mistake from flooding the console.
bool Rigidbody::CheckFinite(bool ok, const char* what) {
    if (ok) return true;
    if (!reportedNonFinite_) {
        reportedNonFinite_ = true;
        Console::LogError(std::string("Rigidbody on '") +
                              (gameObject() ? gameObject()->GetName() : std::string("?")) +
                              "' was given a " + what + " that is not finite; ignored",
                          this);
    }
    return false;
}

void Rigidbody::SetMass(float mass) {
    if (!CheckFinite(std::isfinite(mass), "mass")) return;
    mass_ = mass;
    if (state_) PhysicsWorld::Get().BodySettingsChanged(this);
}
void Rigidbody::SetDrag(float drag) {
    if (!CheckFinite(std::isfinite(drag), "drag")) return;
    // A negative drag is taken as zero: at -0.5 the divisor 1 + drag * dt would fall below 1 and
    // speed the body up each step.
    drag_ = drag < 0.0f ? 0.0f : drag;
    if (state_) PhysicsWorld::Get().BodySettingsChanged(this);
}
void Rigidbody::SetAngularDrag(float drag) {
    if (!CheckFinite(std::isfinite(drag), "angular drag")) return;
    angularDrag_ = drag < 0.0f ? 0.0f : drag;
    if (state_) PhysicsWorld::Get().BodySettingsChanged(this);
}
void Rigidbody::SetUseGravity(bool on) {
    useGravity_ = on;
    if (state_) PhysicsWorld::Get().BodySettingsChanged(this);
}
void Rigidbody::SetIsKinematic(bool on) {
    // Setting the current value again must do nothing, or it would stop a moving body.
    if (on == isKinematic_) return;
    isKinematic_ = on;
    if (btRigidBody* b = state_ ? PhysicsWorld::Get().BulletBody(this) : nullptr) {
        // Switching either way starts from rest; the caller adds any velocity it wants.
        b->setLinearVelocity(btVector3(0, 0, 0));
        b->setAngularVelocity(btVector3(0, 0, 0));
        // Bullet works out a kinematic body's velocity from the gap between this transform and the
        // current one; making them equal leaves no stale motion to be picked up.
        b->setInterpolationWorldTransform(b->getWorldTransform());
        PhysicsWorld::Get().BodySettingsChanged(this);
    }
}
void Rigidbody::SetFreezeRotation(bool on) {
    freezeRotation_ = on;
    if (state_) PhysicsWorld::Get().BodySettingsChanged(this);
}
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
    collisionDetection_ = mode;
    if (state_) PhysicsWorld::Get().BodySettingsChanged(this);
}

Vector3 Rigidbody::velocity() const {
    if (state_) return FromBt(PhysicsWorld::Get().BulletBody(this)->getLinearVelocity());
    return velocity_;
}
void Rigidbody::SetVelocity(Vector3 v) {
    if (!CheckFinite(v.IsFinite(), "velocity")) return;
    if (state_) {
        // In the world, a kinematic body ignores the value without a message. Out of the world it
        // is stored whatever the body's kind.
        if (!isKinematic_) PhysicsWorld::Get().BulletBody(this)->setLinearVelocity(ToBt(v));
    } else {
        velocity_ = v;
    }
}
Vector3 Rigidbody::angularVelocity() const {
    if (state_) return FromBt(PhysicsWorld::Get().BulletBody(this)->getAngularVelocity());
    return angularVelocity_;
}
void Rigidbody::SetAngularVelocity(Vector3 w) {
    if (!CheckFinite(w.IsFinite(), "angular velocity")) return;
    if (state_) {
        if (!isKinematic_) PhysicsWorld::Get().BulletBody(this)->setAngularVelocity(ToBt(w));
    } else {
        angularVelocity_ = w;
    }
}

// Inside the world this is the simulated pose, which can differ from the transform's while
// interpolation is shown.
Vector3 Rigidbody::position() const {
    if (state_)
        return FromBt(PhysicsWorld::Get().BulletBody(this)->getWorldTransform().getOrigin());
    return transform()->position();
}
Quaternion Rigidbody::rotation() const {
    if (state_) {
        btQuaternion q = PhysicsWorld::Get().BulletBody(this)->getWorldTransform().getRotation();
        return {q.x(), q.y(), q.z(), q.w()};
    }
    return transform()->rotation();
}

void Rigidbody::SetPosition(Vector3 p) {
    if (!CheckFinite(p.IsFinite(), "position")) return;
    // Through the transform: the world sees the move as game code's and takes it next step.
    transform()->SetPosition(p);
}
void Rigidbody::SetRotation(Quaternion q) {
    if (!CheckFinite(q.IsFinite(), "rotation")) return;
    transform()->SetRotation(q);
}

void Rigidbody::MovePosition(Vector3 p) {
    if (!CheckFinite(p.IsFinite(), "position")) return;
    // Out of the world no step will come to carry out the move, so the transform is set at once.
    if (!state_) {
        transform()->SetPosition(p);
        return;
    }
    // The flag is separate because any position, the origin included, is a valid target. A second
    // call before the step replaces the first.
    hasMovePosition_ = true;
    movePosition_ = p;
}
void Rigidbody::MoveRotation(Quaternion q) {
    if (!CheckFinite(q.IsFinite(), "rotation")) return;
    if (!state_) {
        transform()->SetRotation(q);
        return;
    }
    hasMoveRotation_ = true;
    moveRotation_ = q;
}

// Each mode has its own sum because the units differ and can only be combined once mass and step
// length are known. Calls add up: (0, 10, 0) then (0, 5, 0) in one mode leaves (0, 15, 0).
// `state_` is not consulted, so forces gather outside the world too.
void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
    if (!CheckFinite(f.IsFinite(), "force")) return;
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += f;
            break;
        case ForceMode::Acceleration:
            pendingAcceleration_ += f;
            break;
        case ForceMode::Impulse:
            pendingImpulse_ += f;
            break;
        case ForceMode::VelocityChange:
            pendingDeltaV_ += f;
            break;
    }
}

// Works as AddForce does, with separate sums for rotation. `freezeRotation_` is not looked at
// here, so torques are gathered even when it is on.
void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
    if (!CheckFinite(t.IsFinite(), "torque")) return;
    if (isKinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            pendingTorque_ += t;
            break;
        case ForceMode::Acceleration:
            pendingAngularAcceleration_ += t;
            break;
        case ForceMode::Impulse:
            pendingTorqueImpulse_ += t;
            break;
        case ForceMode::VelocityChange:
            pendingDeltaW_ += t;
            break;
    }
}

// Visits the settings only; velocities, gathered forces and pending moves are run-time state and
// stay out.
void Rigidbody::Reflect(FieldVisitor& v) {
    v.Field("mass", mass_);
    v.Field("drag", drag_);
    v.Field("angularDrag", angularDrag_);
    v.Field("useGravity", useGravity_);
    v.Field("isKinematic", isKinematic_);
    v.Field("freezeRotation", freezeRotation_);
    v.Field("interpolation", interpolation_);
    v.Field("collisionDetection", collisionDetection_);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().AddBody(this);
}

void Rigidbody::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::IfInstalled()) w->RemoveBody(this);
}

}  // namespace Engine

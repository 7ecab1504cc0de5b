#pragma once
// A simulated body. The colliders on its object and below it (down to the next Rigidbody) are
// its shape. Forces, impulses and velocity changes are gathered and applied at the next fixed
// step, so reading `velocity()` right after AddForce still returns the step's velocity.
// MovePosition and MoveRotation take effect at the next step: a kinematic body sweeps there
// (and pushes what is in its way), a dynamic one is placed there keeping its velocity.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/ForceMode.h"

namespace Engine {

class PhysicsWorld;
struct BodyState;

class Rigidbody final : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void SetMass(float mass);
    // Linear damping per second: each step v /= 1 + drag * dt.
    float drag() const { return drag_; }
    void SetDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void SetAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool on);
    // No rotation from contacts or torques (the body still turns when told to).
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool on);
    RigidbodyInterpolation interpolation() const { return interpolation_; }
    void SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }
    CollisionDetectionMode collisionDetectionMode() const { return collisionDetection_; }
    void SetCollisionDetectionMode(CollisionDetectionMode mode);

    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(Vector3 w);

    // The body's pose in the simulation (the transform may show an interpolated one).
    Vector3 position() const;
    Quaternion rotation() const;
    // Teleports: no sweep, no velocity change.
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion q);
    void MovePosition(Vector3 p);
    void MoveRotation(Quaternion q);

    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    // Reports a non-finite argument once per body; true when `ok`.
    bool CheckFinite(bool ok, const char* what);

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;
    RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
    CollisionDetectionMode collisionDetection_ = CollisionDetectionMode::Discrete;

    // Held here while the body is out of the world; the world keeps its own copy otherwise.
    Vector3 velocity_{};
    Vector3 angularVelocity_{};
    // Gathered until the next step.
    Vector3 pendingForce_{};         // newtons
    Vector3 pendingAcceleration_{};  // m/s²
    Vector3 pendingImpulse_{};       // newton-seconds
    Vector3 pendingDeltaV_{};        // m/s
    Vector3 pendingTorque_{};        // newton-metres
    Vector3 pendingTorqueImpulse_{};
    Vector3 pendingAngularAcceleration_{};
    Vector3 pendingDeltaW_{};
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_{};
    Quaternion moveRotation_{};
    bool reportedNonFinite_ = false;

    BodyState* state_ = nullptr;  // owned by the world while the body is in it
};

}  // namespace Engine

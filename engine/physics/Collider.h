#pragma once
// Base of the box, sphere and capsule colliders. A collider belongs to the nearest Rigidbody
// among its object and its parents; without one it is static. Sizes follow the transform's
// lossy scale. A trigger reports overlaps (OnTriggerEnter/Stay/Exit) instead of colliding.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

class btCollisionShape;

namespace Engine {

class Rigidbody;
class PhysicsWorld;
struct ColliderState;

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // Offset of the shape from the transform, in local (scaled) units.
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 c);
    // The body this collider moves with, or nullptr when static (or not in the world).
    Rigidbody* attachedRigidbody() const;
    // False when the size is unusable (zero, negative, not finite): the collider then takes
    // no part in the world until it is resized.
    bool hasUsableSize() const;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    friend class PhysicsWorld;
    // The Bullet shape for the current fields at this lossy scale; nullptr with `why` filled
    // when the size cannot make a shape.
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 lossyScale,
                                                          std::string& why) const = 0;
    // Setters call this so the world rebuilds the shape before the next step.
    void ShapeChanged();

    bool isTrigger_ = false;
    Vector3 center_{};

private:
    ColliderState* state_ = nullptr;  // owned by the world while the collider is in it
};

}  // namespace Engine

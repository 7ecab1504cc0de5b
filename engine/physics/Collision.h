#pragma once
// What a contact callback is told about the other side of a collision.

#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
    Vector3 point;            // on the other collider's surface
    Vector3 normal;           // from the other collider toward this one
    float separation = 0.0f;  // negative while penetrating
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// Seen from one side: `collider` is the other collider, `contacts` are this step's points.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the other collider's body, or nullptr for a static one
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    Vector3 relativeVelocity;  // this body's velocity minus the other's
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(size_t(index)); }
};

}  // namespace Engine

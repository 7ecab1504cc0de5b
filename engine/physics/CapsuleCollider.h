#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// A capsule along one local axis. `height` is the full length including both caps; a height
// below twice the radius gives a sphere. The radius scales with the larger of the two other
// axes, the height with the capsule's own axis.
class CapsuleCollider final : public Collider {
public:
    enum Direction { XAxis = 0, YAxis = 1, ZAxis = 2 };

    float radius() const { return radius_; }
    void SetRadius(float r);
    float height() const { return height_; }
    void SetHeight(float h);
    int direction() const { return direction_; }
    void SetDirection(int axis);
    void Reflect(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 lossyScale,
                                                  std::string& why) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = YAxis;
};

}  // namespace Engine

#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

// The radius scales with the largest axis of the lossy scale, so the sphere stays round.
class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);
    void Reflect(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 lossyScale,
                                                  std::string& why) const override;

private:
    float radius_ = 0.5f;
};

}  // namespace Engine

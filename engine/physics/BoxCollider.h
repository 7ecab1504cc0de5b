#pragma once

#include "engine/physics/Collider.h"

namespace Engine {

class BoxCollider final : public Collider {
public:
    // Full edge lengths in local units, before the lossy scale.
    Vector3 size() const { return size_; }
    void SetSize(Vector3 s);
    void Reflect(FieldVisitor& v) override;

protected:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 lossyScale,
                                                  std::string& why) const override;

private:
    Vector3 size_{1, 1, 1};
};

}  // namespace Engine

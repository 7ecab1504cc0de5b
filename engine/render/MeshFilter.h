#pragma once
// Which mesh a MeshRenderer draws: an asset, or one of the procedural primitives by name.

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace Engine {

class MeshFilter final : public Component {
public:
    // The explicit mesh if set, else the shared primitive named by `primitive`, else none.
    std::shared_ptr<Mesh> sharedMesh() const;
    void SetSharedMesh(std::shared_ptr<Mesh> m) { mesh_ = std::move(m); }
    void SetPrimitive(PrimitiveType t);

    // "Box", "Cylinder", "Cone", "Sphere", "Capsule", "Torus", "Quad", "Plane" or empty.
    std::string primitive;

    void Reflect(FieldVisitor& v) override;

private:
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace Engine

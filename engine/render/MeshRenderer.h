#pragma once
// Draws its object's MeshFilter mesh with one material per sub-mesh slot (all slots draw the
// whole mesh: the procedural meshes have one sub-mesh, and extra slots layer over it).

#include "engine/render/Renderer.h"

namespace Engine {

class Mesh;

class MeshRenderer final : public Renderer {
public:
    // The mesh to draw, or nullptr. A renderer without one is reported once (with its
    // object's name) and then skipped quietly.
    std::shared_ptr<Mesh> ResolveMesh();
    bool missingMeshReported() const { return missingReported_; }

private:
    bool missingReported_ = false;
};

}  // namespace Engine

#pragma once
// Triangle meshes. The game's geometry is procedural: boxes, cylinders, cones, spheres,
// capsules and tori, each centred on the origin, Y up, with normals and texture coordinates.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace Engine {

struct Vertex {
    Vector3 position;
    Vector3 normal;
    Vector2 uv;
};

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
};

enum class PrimitiveType {
    None = 0,
    Box = 1,
    Cylinder = 2,
    Cone = 3,
    Sphere = 4,
    Capsule = 5,
    Torus = 6,
    Quad = 7,
    Plane = 8
};

class Mesh : public Asset {
public:
    static constexpr const char* kAssetTypeName = "Mesh";

    std::vector<Vertex> vertices;
    // Three per triangle, wound so that Cross(b - a, c - a) points out of the surface: clockwise
    // on screen when seen from outside in this left-handed space.
    std::vector<uint32_t> indices;

    size_t triangleCount() const { return indices.size() / 3; }
    Bounds bounds() const { return bounds_; }
    // Call after editing the arrays: recomputes bounds and tells renderers to upload again.
    void MarkChanged();
    uint32_t version() const { return version_; }

    // Unit-sized shapes (1 m across, 1 m tall where it applies); scale them with the transform.
    static std::shared_ptr<Mesh> CreateBox(Vector3 size = Vector3::One());
    static std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 1.0f,
                                                int segments = 24);
    static std::shared_ptr<Mesh> CreateCone(float radius = 0.5f, float height = 1.0f,
                                            int segments = 24);
    static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 24,
                                              int rings = 16);
    // Total height includes both caps (at least 2 × radius).
    static std::shared_ptr<Mesh> CreateCapsule(float radius = 0.5f, float height = 2.0f,
                                               int segments = 24, int rings = 8);
    static std::shared_ptr<Mesh> CreateTorus(float majorRadius = 0.5f, float minorRadius = 0.15f,
                                             int segments = 32, int sides = 12);
    // A square in the XY plane facing -Z (towards a default camera), 1 × 1.
    static std::shared_ptr<Mesh> CreateQuad();
    // A square in the XZ plane facing up, 10 × 10.
    static std::shared_ptr<Mesh> CreatePlane();

    // One shared copy of each primitive at its default size; nullptr for None.
    static std::shared_ptr<Mesh> GetPrimitive(PrimitiveType type);
    static PrimitiveType PrimitiveFromName(std::string_view name);

private:
    // One counter for every mesh, so that an address and a version never name two meshes.
    static uint32_t NextVersion() {
        static std::atomic<uint32_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    Bounds bounds_;
    uint32_t version_ = NextVersion();
};

}  // namespace Engine

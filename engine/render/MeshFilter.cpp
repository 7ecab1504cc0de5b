/*
 * Resolves the mesh at each call, so a change to `primitive` takes effect the next time
 * sharedMesh() is asked.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(MeshFilter);

std::shared_ptr<Mesh> MeshFilter::sharedMesh() const {
    if (mesh_) return mesh_;
    return primitive.empty() ? nullptr : Mesh::GetPrimitive(Mesh::PrimitiveFromName(primitive));
}

// Indexed by enum value; these names must also be known to PrimitiveFromName. An explicit mesh
// would win over the name, so it is dropped.
void MeshFilter::SetPrimitive(PrimitiveType t) {
    static const char* names[] = {"",        "Box",   "Cylinder", "Cone", "Sphere",
                                  "Capsule", "Torus", "Quad",     "Plane"};
    auto i = static_cast<size_t>(t);
    primitive = i < std::size(names) ? names[i] : "";
    mesh_.reset();
}

void MeshFilter::Reflect(FieldVisitor& v) {
    v.Field("mesh", mesh_);
    v.Field("primitive", primitive);
}

}  // namespace Engine

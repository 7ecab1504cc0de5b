/*
 * Keeps the list of enabled blob shadows and answers how high the ground is below a point, through
 * one probe shared by all of them. Enabling adds a shadow to the list; disabling or destroying
 * takes it out.
 */
#include "engine/render/BlobShadow.h"

#include <algorithm>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(BlobShadow);

namespace {
std::vector<BlobShadow*>& List() {
    static std::vector<BlobShadow*> list;
    return list;
}
BlobShadow::GroundProbe& Probe() {
    static BlobShadow::GroundProbe probe;
    return probe;
}
}  // namespace

BlobShadow::~BlobShadow() {
    OnDisable();
}
void BlobShadow::OnEnable() {
    // The search keeps a repeated enable from listing the shadow twice.
    if (std::find(List().begin(), List().end(), this) == List().end()) List().push_back(this);
}
void BlobShadow::OnDisable() {
    List().erase(std::remove(List().begin(), List().end(), this), List().end());
}
const std::vector<BlobShadow*>& BlobShadow::Active() {
    return List();
}

void BlobShadow::SetGroundProbe(GroundProbe probe) {
    Probe() = std::move(probe);
}
std::optional<float> BlobShadow::ProbeGround(Vector3 from) {
    // An installed probe decides alone, even when it finds nothing. Without one, a point at y = 2
    // gets height 0 and one at y = -1 gets no ground.
    if (Probe()) return Probe()(from);
    if (from.y < 0) return std::nullopt;
    return 0.0f;
}

void BlobShadow::Reflect(FieldVisitor& v) {
    v.Field("radius", radius);
    v.Field("opacity", opacity);
    v.Field("fadeHeight", fadeHeight);
    v.Field("offset", offset);
}

}  // namespace Engine

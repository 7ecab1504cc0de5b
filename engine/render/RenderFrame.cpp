/*
 * Empties a frame for reuse and counts the work it holds.
 */
#include "engine/render/RenderFrame.h"

#include "engine/render/Mesh.h"

namespace Engine {

void RenderFrame::Clear() {
    hasCamera = false;
    drawSky = false;
    fog = false;
    instances.clear();
    batches.clear();
    particles.clear();
    particleBatches.clear();
    shadows.clear();
    uiVertices.clear();
    uiCommands.clear();
    uiRevision = 0;
}

uint64_t RenderFrame::TriangleCount() const {
    uint64_t t = 0;
    // Ten instances of a 12-triangle box count 120. Particles and shadows are quads of two
    // triangles each, and the sky is one triangle.
    for (const MeshBatch& b : batches) t += uint64_t(b.mesh->triangleCount()) * b.instanceCount;
    t += particles.size() * 2 + shadows.size() * 2 + uiVertices.size() / 3;
    if (drawSky) t += 1;
    return t;
}

// However many shadows there are, they add one call; each particle batch adds one too.
uint32_t RenderFrame::DrawCallCount() const {
    uint32_t n = static_cast<uint32_t>(batches.size() + uiCommands.size() + particleBatches.size());
    if (drawSky) ++n;
    if (!shadows.empty()) ++n;
    return n;
}

}  // namespace Engine

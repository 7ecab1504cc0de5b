#pragma once
// Everything one frame draws, gathered by the render system and handed to a renderer backend:
// the camera, instanced mesh batches already sorted by material, particles, blob shadows and
// the user interface's triangles. Backends only translate this into API calls.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Mesh;
class Material;
class Texture;

struct MeshBatch {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;
    uint32_t firstInstance = 0;  // into RenderFrame::instances
    uint32_t instanceCount = 0;
};

struct ParticleBatch {
    const Material* material = nullptr;  // may be null: untextured, colour only
    uint32_t first = 0;                  // into RenderFrame::particles
    uint32_t count = 0;
};

struct ParticleQuad {
    Vector3 position;
    float size;
    Color color;
    float rotation;
};

struct ShadowQuad {
    Vector3 center;  // on the ground, slightly above it
    float radius;
    float opacity;
};

struct UIVertex {
    Vector2 position;  // pixels from the bottom-left of the screen
    Vector2 uv;
    Color color;
};

struct UIDrawCommand {
    const Texture* texture = nullptr;  // null: white
    bool clip = false;
    Rect clipRect;  // pixels, bottom-left origin
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;  // a multiple of 3
};

struct RenderFrame {
    bool hasCamera = false;
    Matrix4x4 view, projection;
    Vector3 cameraPosition;
    Color clearColor = Color::Black();
    bool drawSky = false;
    Color skyTop{0.4f, 0.6f, 0.9f, 1}, skyBottom{0.9f, 0.9f, 1, 1};

    bool fog = false;
    Color fogColor;
    float fogStart = 0, fogEnd = 300;
    Vector3 lightDirection{0.3f, -0.8f, 0.5f};  // towards which the light travels
    Color lightColor = Color::White();
    Color ambient{0.4f, 0.4f, 0.45f, 1};

    std::vector<Matrix4x4> instances;
    std::vector<MeshBatch> batches;  // opaque first, then by render queue
    std::vector<ParticleQuad> particles;
    std::vector<ParticleBatch> particleBatches;
    std::vector<ShadowQuad> shadows;

    std::vector<UIVertex> uiVertices;
    std::vector<UIDrawCommand> uiCommands;
    // Names what uiVertices hold: two frames with the same revision other than 0 hold the same
    // vertices, so a backend that kept the last ones on the GPU need not send them again. 0
    // (what Clear leaves) vouches for nothing.
    uint64_t uiRevision = 0;

    int width = 1, height = 1;  // pixels

    void Clear();
    // Triangles the frame submits (meshes × instances, particles, shadows, UI).
    uint64_t TriangleCount() const;
    // Draw calls a backend that honours the batches makes (one per batch and UI command, one
    // for the sky, particles and shadows each when present).
    uint32_t DrawCallCount() const;
};

struct RenderStats {
    double frameMs = 0;  // wall time between the last two frames
    double cpuMs = 0;    // time spent gathering and submitting this frame
    uint32_t drawCalls = 0;
    uint64_t triangles = 0;
    uint32_t meshRenderers = 0;  // renderers drawn after culling
    uint32_t culled = 0;
};

}  // namespace Engine

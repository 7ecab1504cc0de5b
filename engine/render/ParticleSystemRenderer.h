#pragma once
// Draws the live particles of a particle system on the same object as camera-facing quads.
// The simulation side implements IParticleSource; this renderer only reads the array.

#include <cstddef>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"

namespace Engine {

struct RenderParticle {
    Vector3 position;   // world space
    float size = 0.1f;  // edge length in metres
    Color color = Color::White();
    float rotation = 0;  // degrees around the view axis
};

class IParticleSource {
public:
    virtual ~IParticleSource() = default;
    virtual const RenderParticle* RenderParticles() const = 0;
    virtual size_t RenderParticleCount() const = 0;
};

class ParticleSystemRenderer final : public Renderer {
public:
    // The source on this object, or nullptr (then nothing is drawn).
    const IParticleSource* source() const;
};

}  // namespace Engine

/*
 * Searches the object's components at each call for the first IParticleSource not being destroyed,
 * so no pointer is kept to a component that may go away.
 */
#include "engine/render/ParticleSystemRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(ParticleSystemRenderer);

const IParticleSource* ParticleSystemRenderer::source() const {
    if (!gameObject()) return nullptr;
    for (auto& c : gameObject()->components())
        if (auto* s = dynamic_cast<const IParticleSource*>(c.get()); s && !c->IsDestroying())
            return s;
    return nullptr;
}

}  // namespace Engine

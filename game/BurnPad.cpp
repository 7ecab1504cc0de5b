/*
 * Puts the plate out once the base class reports a hit: the particle systems stop and their live
 * particles vanish at once, and the renderer takes the unlit material. Missing references are
 * skipped.
 */
#include "game/BurnPad.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Renderer.h"

namespace Game {
using namespace Engine;

void BurnPad::OnTrigger() {
    for (auto& ps : allSystems)
        if (ps) ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    if (rend && offMaterial) rend->SetSharedMaterial(offMaterial);
}

void BurnPad::Reflect(FieldVisitor& v) {
    DamageGameplayElement::Reflect(v);
    v.Field("allSystems", allSystems);
    v.Field("rend", rend);
    v.Field("offMaterial", offMaterial);
}

BILLOW_COMPONENT(BurnPad);

}  // namespace Game

/*
 * Restarts the particle system on its own object each time ResourceManager::SpawnFromPool calls
 * the spawn hook.
 */
#include "game/ResourceManagedParticleSystem.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Game {
using namespace Engine;

void ResourceManagedParticleSystem::Awake() {
    ps = GetComponent<ParticleSystem>();
}

void ResourceManagedParticleSystem::OnObjectSpawn() {
    // Looked up again in case Awake has not run or found nothing.
    if (!ps) ps = GetComponent<ParticleSystem>();
    if (!ps) return;
    ps->Clear(true);
    ps->Play(true);
}

BILLOW_COMPONENT(ResourceManagedParticleSystem);

}  // namespace Game

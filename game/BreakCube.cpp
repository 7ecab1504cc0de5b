#include "game/BreakCube.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Game {
using namespace Engine;

void BreakCube::OnTrigger() {
    if (system) {
        // The shards outlive the cube: they go to the level's root before it is destroyed.
        Transform* level = transform()->root();
        system->transform()->SetParent(level == transform() ? nullptr : level, true);
        system->Play(true);
        Object::Destroy(system->gameObject(), 3.0f);
    }
    Object::Destroy(gameObject());
}

void BreakCube::Reflect(FieldVisitor& v) {
    DamageGameplayElement::Reflect(v);
    v.Field("system", system);
}

BILLOW_COMPONENT(BreakCube);

}  // namespace Game

/*
 * Shows a pooled animated effect when it is spawned and hides it when its animation reports the
 * end.
 */
#include "game/ResourceManagedAnimatedObject.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Game {
using namespace Engine;

void ResourceManagedAnimatedObject::Awake() {
    if (!anim) anim = GetComponent<Animator>();
    // Ties the message name to the method, so the text must match the name the animation sends.
    RegisterMessage("OnAnimationCompleted", [this](const std::string&) { OnAnimationCompleted(); });
}

void ResourceManagedAnimatedObject::OnObjectSpawn() {
    // Activated before Play, since completion left the object inactive. The zero start time
    // replays a reused effect from its beginning.
    gameObject()->SetActive(true);
    if (anim) anim->Play(BaseAnimationStateName, 0, 0.0f);
}

void ResourceManagedAnimatedObject::OnAnimationCompleted() {
    gameObject()->SetActive(false);
}

void ResourceManagedAnimatedObject::Reflect(FieldVisitor& v) {
    v.Field("anim", anim);
    v.Field("BaseAnimationStateName", BaseAnimationStateName);
}

BILLOW_COMPONENT(ResourceManagedAnimatedObject);

}  // namespace Game

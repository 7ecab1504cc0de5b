/*
 * Keeps the single podium display and turns animator states into scale. Activate and Deactivate
 * flip the animator's Active flag, while Drive reads the current state and writes the root's
 * scale. Leaving takes two steps: Deactivate clears the flag, and the OnExitAnimationCompleted
 * message registered in Awake later switches the object off. The skin events subscribed in Start
 * fire the Jiggle trigger, which Drive shows from the second layer.
 */
#include "store/StoreDisplayControl.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "store/SkinManager.h"
#include "ui/UIMotion.h"

namespace Game {
using namespace Engine;

void StoreDisplayControl::Awake() {
    if (instance_ && instance_.Get() != this) {
        Console::LogError("Tried to create a second instance of this singleton!", this);
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { OnExitAnimationCompleted(); });
}

void StoreDisplayControl::OnDestroy() {
    // A rejected duplicate is destroyed too, and must not clear the pointer to the instance that
    // stays.
    if (instance_.Get() == this) instance_.Reset();
}

void StoreDisplayControl::Start() {
    SkinManager* skins = SkinManager::Instance();
    if (!skins) return;
    // The Ref is tested at each event, so a change of skin after this object has gone does
    // nothing.
    auto jiggle = [self = Ref<StoreDisplayControl>(this)] {
        if (self && self->anim) self->anim->SetTrigger("Jiggle");
    };
    designConnection_ = skins->OnCharacterDesignChanged.Add(
        [jiggle](std::shared_ptr<CharacterDesignSkin>) { jiggle(); });
    skirtConnection_ =
        skins->OnSkirtSkinChanged.Add([jiggle](std::shared_ptr<SkirtColorSkin>) { jiggle(); });
}

void StoreDisplayControl::Activate() {
    if (anim && anim->isInitialized()) anim->SetBool("Active", true);
}

void StoreDisplayControl::Deactivate() {
    if (anim && anim->isInitialized() && anim->isActiveAndEnabled()) anim->SetBool("Active", false);
}

void StoreDisplayControl::OnUnlock() {
    for (auto& p : confettiUnlockSystem)
        if (ParticleSystem* ps = p.Get()) ps->Play(true);
}

void StoreDisplayControl::OnExitAnimationCompleted() {
    gameObject()->SetActive(false);
}

void StoreDisplayControl::Drive(const Animator& animator, float) {
    Transform* root = displayRoot.Get();
    if (!root) return;
    const AnimatorStateInfo base = animator.GetCurrentAnimatorStateInfo(0);
    float s = 1;
    if (base.IsName("Hidden"))
        s = 0.001f;
    else if (base.IsName("Entrance"))
        s = UIMotion::BackOut(base.normalizedTime);
    else if (base.IsName("Exit"))
        s = 1.0f - UIMotion::EaseIn(base.normalizedTime);
    // The jiggle: a squash that rings out.
    float sx = s, sy = s;
    if (animator.layerCount() > 1) {
        const AnimatorStateInfo j = animator.GetCurrentAnimatorStateInfo(1);
        if (j.IsName("Jiggle") && j.normalizedTime < 1) {
            const float t = j.normalizedTime;
            // Three half waves that fade out. At t = 1/6 the sine is 1 and the wobble 0.12 * 5/6 =
            // 0.1, so width is multiplied by 1.1 and height by 0.9; at t = 1 it is 0, and the
            // scale returns without a jump.
            const float wobble = 0.12f * std::sin(t * 3.0f * Mathf::PI) * (1.0f - t);
            sx *= 1.0f + wobble;
            sy *= 1.0f - wobble;
        }
    }
    // The floor keeps each axis above zero whatever the easing returns; a zero scale could not be
    // inverted.
    root->SetLocalScale({std::max(sx, 0.001f), std::max(sy, 0.001f), std::max(sx, 0.001f)});
}

void StoreDisplayControl::Reflect(FieldVisitor& v) {
    v.Field("anim", anim);
    v.Field("confettiUnlockSystem", confettiUnlockSystem);
    v.Field("displayRoot", displayRoot);
}

BILLOW_COMPONENT(StoreDisplayControl);

}  // namespace Game

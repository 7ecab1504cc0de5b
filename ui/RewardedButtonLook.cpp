/*
 * Sets a rewarded button's look from its animator's "Ready" and "Pressed" flags each time Drive is
 * called.
 */
#include "ui/RewardedButtonLook.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"

namespace Game {
using namespace Engine;

// The time step passed in is ignored; the wait mark runs on unscaled time and so keeps moving
// while the game is paused.
void RewardedButtonLook::Drive(const Animator& animator, float) {
    const bool ready = animator.GetBool("Ready");
    const bool pressed = animator.GetBool("Pressed");
    if (CanvasGroup* g = group.Get()) g->alpha = ready ? 1.0f : 0.6f;
    // Mark and spinner are opposites, and each is switched only when its state differs.
    if (GameObject* m = readyMark.Get(); m && m->activeSelf() != ready) m->SetActive(ready);
    if (Transform* s = spinner.Get()) {
        if (s->gameObject()->activeSelf() == ready) s->gameObject()->SetActive(!ready);
        // Interface elements do not turn: the wait mark breathes instead.
        phase_ = std::fmod(phase_ + Time::unscaledDeltaTime() * 6.0f, 2.0f * Mathf::PI);
        // Swings between 0.6 and 1.0, at 6 radians a second about once a second.
        const float b = 0.8f + 0.2f * std::sin(phase_);
        s->SetLocalScale({b, b, 1});
    }
    const float k = pressed ? 0.92f : 1.0f;
    // Only a change: a button at rest leaves its screen unchanged.
    if (const Vector3 s{k, k, 1}; !(transform()->localScale() == s)) transform()->SetLocalScale(s);
}

void RewardedButtonLook::Reflect(FieldVisitor& v) {
    v.Field("group", group);
    v.Field("spinner", spinner);
    v.Field("readyMark", readyMark);
}

BILLOW_COMPONENT(RewardedButtonLook);

}  // namespace Game

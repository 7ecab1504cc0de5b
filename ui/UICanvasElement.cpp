/*
 * Remembers the last "Active" asked for and retries it from OnEnable and Start, since an animator
 * that is off or not yet initialized can't take it.
 */
#include "ui/UICanvasElement.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace Game {
using namespace Engine;

void UICanvasElement::SetAnimatorActive(Animator* anim, bool active) {
    wishAnimator_ = anim;
    wishActive_ = active;
    haveWish_ = true;
    ApplyAnimatorActive();
}

void UICanvasElement::ShowAnimated(Animator* anim) {
    // Switched on first, so the animator can be running when the wish is applied.
    gameObject()->SetActive(true);
    SetAnimatorActive(anim, true);
}

void UICanvasElement::HideAnimated(Animator* anim) {
    SetAnimatorActive(anim, false);
    // With nothing playing, no end event would come to hide the object.
    if (!anim || !gameObject()->activeInHierarchy()) gameObject()->SetActive(false);
}

void UICanvasElement::ApplyAnimatorActive() {
    Animator* a = wishAnimator_.Get();
    if (!haveWish_ || !a || !a->isInitialized() || !a->isActiveAndEnabled()) return;
    a->SetBool("Active", wishActive_);
}

void UICanvasElement::OnEnable() {
    ApplyAnimatorActive();
}

void UICanvasElement::Start() {
    ApplyAnimatorActive();
}

}  // namespace Game

/*
 * Turns the animator's current state and its progress into one number, how far in the screen is,
 * and derives opacity, input and the content's scale or position from it. Drive works the pose out
 * anew on each call, so the rest position is the one stored value that steers later calls. The
 * curves come from UIMotion, and leaving uses different ones from arriving.
 */
#include "ui/ScreenAnimator.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIMotion.h"

namespace Game {
using namespace Engine;

void ScreenAnimator::Drive(const Animator& animator, float) {
    const AnimatorStateInfo s = animator.GetCurrentAnimatorStateInfo(0);
    const float t = std::clamp(s.normalizedTime, 0.0f, 1.0f);
    bool leaving = false;
    float in = 1;  // how far in, eased
    if (s.IsName("Hidden")) {
        in = 0;
        leaving = true;
    } else if (s.IsName("Entrance")) {
        in = t;
    } else if (s.IsName("Exit")) {
        in = 1.0f - t;
        leaving = true;
    }
    shown_ = in;
    if (CanvasGroup* g = group.Get()) {
        // Arriving, opacity is already full at in = 0.4; leaving, it falls slowly at first and is
        // still 0.75 halfway out.
        g->alpha = leaving ? UIMotion::EaseOut(in) : std::min(1.0f, in * 2.5f);
        // Clearing "Active" cuts input at once, even before the animator has reached Exit.
        const bool live = !leaving && animator.GetBool("Active");
        g->interactable = live;
        g->blocksRaycasts = live;
    }
    RectTransform* rt = content.Get();
    if (!rt) return;
    // Read once, before the first write below: a later reading would take a displaced position for
    // the rest and let the content drift.
    if (!haveRest_) {
        rest_ = rt->anchoredPosition();
        haveRest_ = true;
    }
    float scale = 1;
    Vector2 pos = rest_;
    switch (style) {
        case Style::Pop:
            // BackOut peaks near 1.1, so the entrance runs from 0.6 past 1 to about 1.04 and back.
            scale = leaving ? 0.85f + 0.15f * in : 0.6f + 0.4f * UIMotion::BackOut(in);
            break;
        case Style::SlideUp:
        case Style::SlideDown: {
            const float dir = style == Style::SlideUp ? -1.0f : 1.0f;
            // SlideUp halfway out with the default distance: EaseIn(0.5) = 0.25, k = 0.75, so y is
            // rest_.y - 175.
            const float k = leaving ? 1.0f - UIMotion::EaseIn(1.0f - in) : UIMotion::BackOut(in);
            pos.y = rest_.y + dir * slideDistance * (1.0f - k);
            break;
        }
        case Style::Fade:
            break;
    }
    // At rest the same values come every frame: writing them would mark the screen changed
    // and have it laid out and drawn anew each frame.
    if (const Vector3 s{scale, scale, 1}; !(rt->transform()->localScale() == s))
        rt->transform()->SetLocalScale(s);
    rt->SetAnchoredPosition(pos);
}

void ScreenAnimator::Reflect(FieldVisitor& v) {
    v.Field("content", content);
    v.Field("group", group);
    v.Field("style", style);
    v.Field("slideDistance", slideDistance);
}

BILLOW_COMPONENT(ScreenAnimator);

}  // namespace Game

/*
 * Tracks whether a control is pressed and usable, and shows that as a tint on its target graphic.
 * Pointer events and SetInteractable change the state and then call ApplyTint, which works the
 * colour out afresh from IsInteractable and pressed_.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UINode.h"

namespace Engine {

void ColorBlock::Reflect(FieldVisitor& v) {
    v.Field("normalColor", normalColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
}

void Selectable::Awake() {
    if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
    ApplyTint();
}

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    // Otherwise a control switched off while held would look pressed when switched on again.
    if (!v) pressed_ = false;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    // Starts at this object itself; one enabled group that is not interactable is enough to block,
    // and disabled groups are ignored.
    for (const GameObject* g = gameObject(); g; g = g->parentObject())
        if (CanvasGroup* group = UINode::Of(g).group;
            group && group->enabled() && !group->interactable)
            return false;
    return true;
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // Released without asking IsInteractable, so a control blocked while held does not stay
    // pressed.
    pressed_ = false;
    ApplyTint();
}

void Selectable::OnDisable() {
    pressed_ = false;
    ApplyTint();
}

// Canvas groups can change without telling the control, so the tint follows each frame.
void Selectable::Update() {
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    g->tint = !IsInteractable() ? colors.disabledColor
              : pressed_        ? colors.pressedColor
                                : colors.normalColor;
}

void Selectable::Reflect(FieldVisitor& v) {
    v.Field("interactable", interactable_);
    v.Field("targetGraphic", targetGraphic);
    v.Field("colors", colors);
}

}  // namespace Engine

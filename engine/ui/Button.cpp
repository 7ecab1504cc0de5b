/*
 * Turns pointer clicks and direct Press calls into one guarded sequence: the sound, then onClick,
 * then onClickCalls.
 */
#include "engine/ui/Button.h"

#include "engine/audio/Audio.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (!clickSound.empty()) Audio::PlayEffect(clickSound);
    onClick.Invoke();
    InvokeAll(onClickCalls);
}

void Button::Reflect(FieldVisitor& v) {
    Selectable::Reflect(v);
    // The name "onClick" here refers to onClickCalls; the onClick member itself is not visited.
    v.Field("onClick", onClickCalls);
    v.Field("clickSound", clickSound);
}

}  // namespace Engine

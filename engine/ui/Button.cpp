#include "engine/ui/Button.h"

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(Button);

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
    InvokeAll(onClickCalls);
}

void Button::Reflect(FieldVisitor& v) {
    Selectable::Reflect(v);
    v.Field("onClick", onClickCalls);
}

}  // namespace Engine

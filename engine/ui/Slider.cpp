/*
 * Keeps a number within limits and shows it by moving the anchors of a fill and a handle. Pointer
 * presses and drags become a fraction of the width, then a value, and end in Set like the public
 * setters, which updates the visuals before it notifies listeners.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

BILLOW_COMPONENT(Slider);

float Slider::normalizedValue() const {
    // Equal limits leave no span to divide by.
    if (maxValue == minValue) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value_);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    if (!std::isfinite(v)) return;  // a NaN would stick: every comparison with it fails
    // Clamping still works when minValue is the larger of the two.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    // Compared after clamping and rounding, so with whole numbers a drag from 3.2 to 3.4 notifies
    // nobody.
    bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    if (changed && notify) {
        onValueChanged.Invoke(v);
        InvokeAll(onValueChangedCalls, std::to_string(v));
    }
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fillRect.Get()) {
        f->anchorMin = {0, f->anchorMin.y};
        // At t = 0.25 the fill's anchors span the left quarter of its parent; the vertical anchors
        // are kept.
        f->anchorMax = {t, f->anchorMax.y};
    }
    if (RectTransform* h = handleRect.Get()) {
        h->anchorMin = {t, h->anchorMin.y};
        h->anchorMax = {t, h->anchorMax.y};
    }
}

void Slider::FromPointer(Vector2 screen) {
    RectTransform* rt = GetComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->rect();
    if (r.width <= 0) return;
    Vector2 local = rt->ScreenToLocal(screen);
    // With r.x = -100 and a width of 200, a local x of 50 gives 0.75.
    SetNormalizedValue(Mathf::Clamp01((local.x - r.x) / r.width));
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) FromPointer(e.position);
}

void Slider::OnDrag(PointerEventData& e) {
    if (IsInteractable()) FromPointer(e.position);
}

void Slider::Awake() {
    Selectable::Awake();
    // Reflect can write value_ without going through Set, so the anchors are brought in line here.
    UpdateVisuals();
}

void Slider::Reflect(FieldVisitor& v) {
    Selectable::Reflect(v);
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("wholeNumbers", wholeNumbers);
    v.Field("value", value_);
    v.Field("fillRect", fillRect);
    v.Field("handleRect", handleRect);
    v.Field("onValueChanged", onValueChangedCalls);
}

}  // namespace Engine

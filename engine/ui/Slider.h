#pragma once
// A value between a minimum and a maximum, set by pressing or dragging along it; its fill
// rectangle stretches from the left to the value and its handle sits at the value.

#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/PersistentCall.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class RectTransform;

class Slider final : public Selectable,
                     public IDragHandler,
                     public IInitializePotentialDragHandler {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Event<float> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override {}
    void Awake() override;
    void Reflect(FieldVisitor& v) override;

private:
    void Set(float v, bool notify);
    void FromPointer(Vector2 screen);
    void UpdateVisuals();
    float value_ = 0;
};

}  // namespace Engine

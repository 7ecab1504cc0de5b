#pragma once
// Base of the controls: interactable or not (also switched off by a CanvasGroup above), a
// target graphic tinted by state (normal, pressed, disabled), and pressed tracking.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Graphic;

struct ColorBlock {
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    void Reflect(FieldVisitor& v);
};

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
public:
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Interactable here and in every canvas group above.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void Awake() override;
    void OnDisable() override;
    void Update() override;
    void Reflect(FieldVisitor& v) override;

protected:
    void ApplyTint();
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace Engine

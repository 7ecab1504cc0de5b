#pragma once
// A view that the player drags to move its content, with inertia after the release. The
// content's position relative to the viewport is the scroll position; with Elastic or
// Clamped movement the content may not leave the viewport (Elastic lets it over-stretch while
// dragged and springs back). Velocity is measured while dragging, in canvas units per second,
// and decays by `decelerationRate` per second afterwards (0 stops dead; 0.135 glides).

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PersistentCall.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

class RectTransform;

class ScrollRect final : public Behaviour,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // this object's rectangle when empty
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    Event<Vector2> onValueChanged;  // the normalised position
    std::vector<PersistentCall> onValueChangedCalls;

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }

    // 0 … 1 on each axis: (0, 0) shows the content's left and bottom edges.
    Vector2 normalizedPosition();
    void SetNormalizedPosition(Vector2 p);

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

    // One step of the release physics over `dt` seconds (LateUpdate uses the frame's
    // unscaled time, so a paused game still scrolls).
    void Step(float dt);

private:
    RectTransform* View();
    // Content bounds and viewport bounds in the viewport's local space.
    void Bounds(Rect& view, Rect& contentBounds);
    // How far the content would have to move to be back inside, for a move of `delta`.
    Vector2 CalculateOffset(Vector2 delta);
    void SetContentPosition(Vector2 p);
    float RubberDelta(float overStretch, float viewSize) const;

    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 prevPosition_;
    Vector2 lastNormalized_{-1, -1};
};

}  // namespace Engine

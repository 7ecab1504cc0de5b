#pragma once
// The rectangle of a user-interface element inside its parent's rectangle: anchors (fractions
// of the parent's rectangle), a pivot (fraction of its own), a size delta and an anchored
// position (the pivot's offset from the anchor reference point).
//
// The element's Transform stays the one source of its pose: on screen-space canvases a
// transform's world position is in screen pixels, so game code that moves an element with
// Transform::SetPosition (flying coins, a dragged page) and layout code that sets
// anchoredPosition see the same thing. anchoredPosition is kept when the parent's rectangle
// changes (a window resize moves stretched and anchored elements as they should move).

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UINode.h"

namespace Engine {

class Canvas;

class RectTransform final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};

    Vector2 anchoredPosition();
    void SetAnchoredPosition(Vector2 p);
    // The rectangle in local space: x, y are the bottom-left corner relative to the pivot.
    Rect rect() const;
    Vector2 size() const { return {rect().width, rect().height}; }
    enum class Axis { Horizontal = 0, Vertical = 1 };
    // Changes sizeDelta so that the rectangle has this size with the current anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Bottom-left, top-left, top-right, bottom-right in world space (screen pixels on a
    // screen-space canvas).
    void GetWorldCorners(Vector3 out[4]) const;
    // The axis-aligned screen rectangle the world corners span.
    Rect ScreenRect() const;
    // A screen point in this rectangle's local space (pivot at the origin).
    Vector2 ScreenToLocal(Vector2 screen) const;
    bool ContainsScreenPoint(Vector2 screen) const;

    // The parent's rectangle, or the canvas's reference area for a canvas root.
    Rect parentRect() const;
    RectTransform* parentRectTransform() const;

    // Writes the transform's local position from anchoredPosition (after picking up a move
    // made through the transform). The layout pass calls this top-down each frame.
    void Sync();

    void Reflect(FieldVisitor& v) override;

private:
    friend class UIFingerprint;
    // The parent's RectTransform and this object's canvas, found again when the parent
    // changes or a user-interface component is made or destroyed anywhere.
    void Refresh() const;
    mutable uint64_t epoch_ = ~uint64_t(0);
    mutable const Transform* parentTransform_ = nullptr;
    mutable RectTransform* parentRect_ = nullptr;
    mutable const Canvas* canvas_ = nullptr;
    UIPartStamp stamp_;

    Vector2 AnchorReference(const Rect& parent) const;
    Vector2 anchored_;
    std::optional<Vector3> written_;  // the local position Sync last wrote
    Vector2 lastRef_;
};

// The RectTransform of an object, added on first use (every UI element has one).
RectTransform* GetRectTransform(Component* c);

}  // namespace Engine

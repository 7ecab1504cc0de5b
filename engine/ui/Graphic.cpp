/*
 * Turns an element's local quads into screen-space ones and gives graphics their shared defaults
 * for colour, hit testing and reflected fields. Both drawing and hit testing go through the
 * element's RectTransform, which Awake requests up front.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UINode.h"

namespace Engine {

void UIMeshBuilder::AddQuad(const RectTransform* rt, Vector2 localMin, Vector2 localMax,
                            Vector2 uv0, Vector2 uv1, Color color, const Texture* texture) {
    const Transform* t = rt ? rt->transform() : nullptr;
    if (!t) {
        // Without a transform, local coordinates are taken as screen pixels.
        quads.push_back({localMin, localMax, uv0, uv1, color, texture});
        return;
    }
    // Keyed by pointer alone: an element moved after its first quad keeps the old mapping until
    // Clear.
    if (placed_ != rt) {
        // Affine: a point maps to origin + x·axisX + y·axisY.
        origin_ = t->TransformPoint({0, 0, 0});
        axisX_ = t->TransformPoint({1, 0, 0}) - origin_;
        axisY_ = t->TransformPoint({0, 1, 0}) - origin_;
        placed_ = rt;
    }
    Vector3 a = origin_ + axisX_ * localMin.x + axisY_ * localMin.y;
    Vector3 b = origin_ + axisX_ * localMax.x + axisY_ * localMax.y;
    quads.push_back({{a.x, a.y}, {b.x, b.y}, uv0, uv1, color, texture});
}

void Graphic::Awake() {
    GetRectTransform(this);
}

RectTransform* Graphic::rectTransform() {
    // The quick lookup comes first; the const overload has no fallback and may return null, which
    // Raycast treats as a miss.
    if (RectTransform* r = UINode::Of(gameObject()).rect) return r;
    return GetRectTransform(this);
}
const RectTransform* Graphic::rectTransform() const {
    return UINode::Of(gameObject()).rect;
}

Color Graphic::DrawColor(float groupAlpha) const {
    Color c = color * tint;
    // Only alpha takes the group's fade: 0.8 after tinting, in a group at 0.5, draws at 0.4.
    c.a *= groupAlpha;
    return c;
}

bool Graphic::Raycast(Vector2 screen) const {
    const RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screen);
}

void Graphic::Reflect(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

}  // namespace Engine

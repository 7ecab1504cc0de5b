/*
 * Works out an element's rectangle from its anchors and keeps its anchored position and its
 * Transform in step. Sizes are resolved upwards: rect() asks parentRect(), which asks the parent's
 * rect(), until a root canvas supplies its own size. Sync handles position in both directions,
 * using written_ to tell an outside move from its own last write. The corner and hit-test queries
 * don't call Sync; they use the transform as it stands.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UINode.h"

namespace Engine {

BILLOW_COMPONENT(RectTransform);

RectTransform* GetRectTransform(Component* c) {
    if (!c || !c->gameObject()) return nullptr;
    if (auto* r = UINode::Of(c->gameObject()).rect) return r;
    return c->gameObject()->AddComponent<RectTransform>();
}

void RectTransform::Refresh() const {
    const Transform* t = transform();
    const Transform* p = t ? t->parent() : nullptr;
    // The lookups are reused until the epoch or the parent changes. The epoch starts at the
    // largest value, so the first call normally does the search.
    if (epoch_ == UINode::Epoch() && p == parentTransform_) return;
    parentTransform_ = p;
    parentRect_ = p ? UINode::Of(p->gameObject()).rect : nullptr;
    canvas_ = UINode::Of(gameObject()).canvas;
    epoch_ = UINode::Epoch();
}

RectTransform* RectTransform::parentRectTransform() const {
    Refresh();
    return parentRect_;
}

Rect RectTransform::parentRect() const {
    if (RectTransform* p = parentRectTransform()) return p->rect();
    // A canvas root (or a stray element) measures against the canvas's area.
    Refresh();
    if (const Canvas* c = canvas_) {
        Vector2 s = c->canvasSize();
        // The area is centred on the origin: a canvas of 800 by 600 gives x = -400 and y = -300.
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    // With no parent rectangle and no canvas, the anchors add nothing and the size is just
    // sizeDelta.
    return {0, 0, 0, 0};
}

Rect RectTransform::rect() const {
    Refresh();
    // A root canvas takes its size from the canvas; its anchors and sizeDelta are ignored, and
    // this also ends the recursion.
    if (const Canvas* c = canvas_; c && c->isRootCanvas()) {
        Vector2 s = c->canvasSize();
        return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
    }
    Rect p = parentRect();
    // With a parent 400 wide, anchors from 0 to 1 and a sizeDelta of -20, the width is 380.
    float w = p.width * (anchorMax.x - anchorMin.x) + sizeDelta.x;
    float h = p.height * (anchorMax.y - anchorMin.y) + sizeDelta.y;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Vector2 RectTransform::AnchorReference(const Rect& p) const {
    // The reference is the point between the anchors at the pivot's fraction: anchors 0.2 and 0.6
    // with a pivot of 0.5 give 0.4 of the parent.
    float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    return {p.x + p.width * ax, p.y + p.height * ay};
}

void RectTransform::Sync() {
    Transform* t = transform();
    if (!t) return;
    Refresh();
    if (const Canvas* c = canvas_; c && c->isRootCanvas()) return;
    Vector3 lp = t->localPosition();
    // The move is measured from the old reference, since the position was written against it;
    // using the new one would mix a parent resize into the anchored position.
    if (written_ && !(lp == *written_)) {
        // Moved through the transform since the last sync: that move is the new position.
        anchored_ = Vector2{lp.x, lp.y} - lastRef_;
    } else if (!written_) {
        // First sync of an element made in code: keep where the transform put it unless a
        // position was given (files and SetAnchoredPosition set written_ first).
        lastRef_ = AnchorReference(parentRect());
        anchored_ = Vector2{lp.x, lp.y} - lastRef_;
    }
    // Taking the reference afresh is what makes elements follow a resize: if it goes from 200 to
    // 250 with an anchored x of -10, the element moves from 190 to 240.
    lastRef_ = AnchorReference(parentRect());
    Vector3 want{lastRef_.x + anchored_.x, lastRef_.y + anchored_.y, lp.z};
    if (!(want == lp)) t->SetLocalPosition(want);
    written_ = want;
}

Vector2 RectTransform::anchoredPosition() {
    Sync();
    return anchored_;
}

// The first Sync settles any pending state; marking the current position as written then keeps the
// second one from replacing p with a value derived from the transform.
void RectTransform::SetAnchoredPosition(Vector2 p) {
    Sync();
    anchored_ = p;
    // Force the next sync to write even if the transform is untouched.
    written_ = transform() ? transform()->localPosition() : Vector3{};
    Sync();
}

// Solves the formula in rect() for sizeDelta: size 150 with anchors 0 to 0.5 in a parent of 400
// gives 150 - 200 = -50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect p = parentRect();
    if (axis == Axis::Horizontal)
        sizeDelta.x = size - p.width * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - p.height * (anchorMax.y - anchorMin.y);
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    Rect r = rect();
    const Transform* t = transform();
    Vector3 local[4] = {{r.x, r.y, 0},
                        {r.x, r.y + r.height, 0},
                        {r.x + r.width, r.y + r.height, 0},
                        {r.x + r.width, r.y, 0}};
    for (int i = 0; i < 4; ++i) out[i] = t ? t->TransformPoint(local[i]) : local[i];
}

// For a rotated element this box is larger than the element itself.
Rect RectTransform::ScreenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vector2 RectTransform::ScreenToLocal(Vector2 screen) const {
    const Transform* t = transform();
    if (!t) return screen;
    // The element's own z puts the point at its depth before the inverse transform.
    Vector3 l = t->InverseTransformPoint({screen.x, screen.y, t->position().z});
    return {l.x, l.y};
}

// Testing in local space respects rotation and scale, which ScreenRect would not.
bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    return rect().Contains(ScreenToLocal(screen));
}

void RectTransform::Reflect(FieldVisitor& v) {
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("sizeDelta", sizeDelta);
    // Reading marks the current position as written, so the next Sync keeps the loaded value
    // instead of treating this as a first sync. lastRef_ is set back from it so that a later move
    // of the transform still counts as a difference.
    if (v.IsReading()) {
        Vector2 p = anchored_;
        v.Field("anchoredPosition", p);
        anchored_ = p;
        written_ = transform() ? transform()->localPosition() : Vector3{};
        lastRef_ = Vector2{written_->x, written_->y} - anchored_;
    } else {
        // Going through the getter runs Sync, so a move made through the transform is included in
        // what is saved.
        Vector2 p = anchoredPosition();
        v.Field("anchoredPosition", p);
    }
}

}  // namespace Engine

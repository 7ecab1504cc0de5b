/*
 * Scrolls a content rectangle inside a viewport by drag, glide and spring. The drag handlers place
 * the content straight from the pointer, while Step, called by LateUpdate, measures velocity
 * during the drag and spends it after the release. Both ask CalculateOffset, which relies on
 * Bounds, how far the content has left the view, and both move it through SetContentPosition. Step
 * also notifies listeners when the normalised position differs from the last one sent.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

BILLOW_COMPONENT(ScrollRect);

RectTransform* ScrollRect::View() {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

void ScrollRect::Bounds(Rect& view, Rect& cb) {
    RectTransform* vp = View();
    RectTransform* c = content.Get();
    view = vp ? vp->rect() : Rect{};
    // With nothing to measure both rectangles are equal, so offsets and scroll ranges come out as
    // zero.
    if (!c || !vp) {
        cb = view;
        return;
    }
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    const Transform* vt = vp->transform();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& w : corners) {
        Vector3 l = vt->InverseTransformPoint(w);
        x0 = std::min(x0, l.x), y0 = std::min(y0, l.y);
        x1 = std::max(x1, l.x), y1 = std::max(y1, l.y);
    }
    // Content smaller than the view is kept aligned with it as the pivot says.
    float w = x1 - x0, h = y1 - y0;
    // With a view 100 wide and content 60 wide, pivot.x 0 widens the box to the right and holds
    // the content at the left edge; pivot.x 1 holds it at the right.
    if (w < view.width) {
        float extra = view.width - w;
        x0 -= extra * c->pivot.x;
        w = view.width;
    }
    if (h < view.height) {
        float extra = view.height - h;
        y0 -= extra * c->pivot.y;
        h = view.height;
    }
    cb = {x0, y0, w, h};
}

Vector2 ScrollRect::CalculateOffset(Vector2 delta) {
    Vector2 off;
    if (movementType == MovementType::Unrestricted) return off;
    Rect view, cb;
    Bounds(view, cb);
    float minX = cb.x + delta.x, maxX = cb.xMax() + delta.x;
    float minY = cb.y + delta.y, maxY = cb.yMax() + delta.y;
    if (horizontal) {
        // Bounds makes the box at least as large as the view, so at most one side can show a gap.
        // View 0…100, content -50…150 and a delta of 70 put the left edge at 20, giving -20.
        if (minX > view.x)
            off.x = view.x - minX;
        else if (maxX < view.xMax())
            off.x = view.xMax() - maxX;
    }
    if (vertical) {
        if (minY > view.y)
            off.y = view.y - minY;
        else if (maxY < view.yMax())
            off.y = view.yMax() - maxY;
    }
    return off;
}

float ScrollRect::RubberDelta(float over, float viewSize) const {
    if (viewSize <= 0) return 0;
    // The stretch grows ever more slowly and stays below viewSize: 100 over in a view of 100 shows
    // about 35.
    return (1 - 1 / ((std::fabs(over) * 0.55f / viewSize) + 1)) * viewSize * Mathf::Sign(over);
}

void ScrollRect::SetContentPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vector2 cur = c->anchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (!(p == cur)) c->SetAnchoredPosition(p);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    RectTransform* vp = View();
    pointerStart_ = vp ? vp->ScreenToLocal(e.position) : e.position;
    contentStart_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !content) return;
    RectTransform* vp = View();
    Vector2 local = vp ? vp->ScreenToLocal(e.position) : e.position;
    // Working from the drag's start rather than the last event keeps clamping and damping from
    // adding up.
    Vector2 pos = contentStart_ + (local - pointerStart_);
    // Bounds measures the content where it stands now, so the move is given relative to that.
    Vector2 off = CalculateOffset(pos - content->anchoredPosition());
    pos += off;
    if (movementType == MovementType::Elastic) {
        Rect view = vp ? vp->rect() : Rect{};
        // pos is already back at the edge; this gives back the damped part of the overshoot.
        if (off.x != 0) pos.x -= RubberDelta(off.x, view.width);
        if (off.y != 0) pos.y -= RubberDelta(off.y, view.height);
    }
    SetContentPosition(pos);
}

// velocity_ stays as measured, for Step to use as the glide.
void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    Step(Time::unscaledDeltaTime());
}

void ScrollRect::Step(float dt) {
    RectTransform* c = content.Get();
    // The velocity measurement below divides by dt.
    if (!c || dt <= 0) return;
    Vector2 pos = c->anchoredPosition();
    Vector2 off = CalculateOffset({});
    if (!dragging_ && (off.x != 0 || off.y != 0 || velocity_.x != 0 || velocity_.y != 0)) {
        for (int axis = 0; axis < 2; ++axis) {
            float& p = axis == 0 ? pos.x : pos.y;
            float& vel = axis == 0 ? velocity_.x : velocity_.y;
            float o = axis == 0 ? off.x : off.y;
            if (movementType == MovementType::Elastic && o != 0) {
                float speed = vel;
                // Springs towards the edge, p + o, carrying the release velocity into the spring.
                p = Mathf::SmoothDamp(p, p + o, speed, elasticity, dt);
                if (std::fabs(speed) < 1) speed = 0;
                vel = speed;
            } else if (inertia) {
                // The power makes decay independent of frame rate: 0.135 leaves 13.5% after one
                // second, however many steps it took. The max keeps a negative rate from producing
                // NaN.
                vel *= std::pow(std::max(decelerationRate, 0.0f), dt);
                if (std::fabs(vel) < 1) vel = 0;
                p += vel * dt;
            } else {
                vel = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            pos += CalculateOffset(pos - c->anchoredPosition());
        SetContentPosition(pos);
        // Read back, since SetContentPosition holds a disabled axis where it was.
        pos = c->anchoredPosition();
    }
    if (dragging_ && inertia) {
        Vector2 fresh = (pos - prevPosition_) / dt;
        // Blending evens out jumpy frames; at dt 0.02 a fifth of the fresh speed is taken.
        velocity_ = Vector2::Lerp(velocity_, fresh, dt * 10);
    }
    // Kept current outside drags too, so a new drag doesn't measure a jump from an old position.
    prevPosition_ = pos;
    Vector2 n = normalizedPosition();
    if (!(n == lastNormalized_)) {
        lastNormalized_ = n;
        onValueChanged.Invoke(n);
        if (!onValueChangedCalls.empty())
            InvokeAll(onValueChangedCalls, std::to_string(n.x) + "," + std::to_string(n.y));
    }
}

Vector2 ScrollRect::normalizedPosition() {
    Rect view, cb;
    Bounds(view, cb);
    auto axis = [](float viewMin, float viewSize, float cMin, float cSize) {
        float range = cSize - viewSize;
        if (range <= 0) return 0.0f;
        // View 0…100 over content -50…150 has a range of 100 and gives 0.5.
        return (viewMin - cMin) / range;
    };
    return {axis(view.x, view.width, cb.x, cb.width), axis(view.y, view.height, cb.y, cb.height)};
}

void ScrollRect::SetNormalizedPosition(Vector2 n) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect view, cb;
    Bounds(view, cb);
    Vector2 pos = c->anchoredPosition();
    float rx = cb.width - view.width, ry = cb.height - view.height;
    // Moves by the difference between the wanted and the present left edge. Listeners hear of it
    // in the next Step.
    if (rx > 0) pos.x += (view.x - n.x * rx) - cb.x;
    if (ry > 0) pos.y += (view.y - n.y * ry) - cb.y;
    SetContentPosition(pos);
}

void ScrollRect::Reflect(FieldVisitor& v) {
    v.Field("content", content);
    v.Field("viewport", viewport);
    v.Field("horizontal", horizontal);
    v.Field("vertical", vertical);
    v.Field("movementType", movementType);
    v.Field("elasticity", elasticity);
    v.Field("inertia", inertia);
    v.Field("decelerationRate", decelerationRate);
    v.Field("onValueChanged", onValueChangedCalls);
}

}  // namespace Engine

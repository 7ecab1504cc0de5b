/*
 * Keeps one list of enabled canvases for the whole program and maps canvas units to screen pixels.
 * Enabling a canvas lists it, disabling or destroying it takes it out, and the root query filters
 * and sorts what is left. The scale is worked out from the screen and the canvas's settings and
 * remembered; the layout step writes it, with the matching size, into the root's transform.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UINode.h"

namespace Engine {

BILLOW_COMPONENT(Canvas);
BILLOW_COMPONENT(CanvasGroup);

namespace {
std::vector<Canvas*>& List() {
    static std::vector<Canvas*> list;
    return list;
}
}  // namespace

Canvas::~Canvas() {
    // The list holds raw pointers, so a canvas destroyed while listed would leave a dangling one.
    // Erasing a canvas that is already gone does nothing.
    OnDisable();
}
void Canvas::OnEnable() {
    if (std::find(List().begin(), List().end(), this) == List().end()) List().push_back(this);
    GetRectTransform(this);
}
void Canvas::OnDisable() {
    List().erase(std::remove(List().begin(), List().end(), this), List().end());
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    for (Canvas* c : List())
        if (c->isRootCanvas() && c->isActiveAndEnabled()) out.push_back(c);
    // Stable, so canvases of equal order stay in the order they were enabled.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

bool Canvas::isRootCanvas() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    // Starts at the parent: the canvas on this very object must not count as an ancestor.
    for (const GameObject* g = p ? p->gameObject() : nullptr; g; g = g->parentObject())
        if (UINode::Of(g).canvas) return false;
    return true;
}

float Canvas::scaleFactor() const {
    ScaleMemo& m = scaleMemo_;
    const int sw = Screen::width(), sh = Screen::height();
    // Every input of ComputeScaleFactor is compared here; a new one must join both this test and
    // the memo, or a stale scale is returned. The initial width of -1 matches no real screen, so
    // the first call computes.
    if (m.width == sw && m.height == sh && m.mode == scaleMode &&
        m.reference == referenceResolution && m.match == matchWidthOrHeight &&
        m.constant == constantScaleFactor)
        return m.value;
    m = {sw,
         sh,
         scaleMode,
         referenceResolution,
         matchWidthOrHeight,
         constantScaleFactor,
         ComputeScaleFactor()};
    return m.value;
}

float Canvas::ComputeScaleFactor() const {
    // The floor keeps canvasSize from dividing by zero.
    if (scaleMode == ScaleMode::ConstantPixelSize) return std::max(constantScaleFactor, 1e-4f);
    float w = float(Screen::width()), h = float(Screen::height());
    float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
    // Blend in log space, so that halving one side and doubling the other cancel out.
    float m = Mathf::Clamp01(matchWidthOrHeight);
    // With a 1080 × 1920 reference, a 2160 × 1920 screen gives logs 1 and 0; a match of 0.5 blends
    // them to 0.5, a scale of about 1.41.
    float logW = std::log2(w / rw), logH = std::log2(h / rh);
    return std::pow(2.0f, logW + (logH - logW) * m);
}

Vector2 Canvas::canvasSize() const {
    float s = scaleFactor();
    return {float(Screen::width()) / s, float(Screen::height()) / s};
}

void Canvas::UpdateRoot() {
    if (!isRootCanvas() || !transform()) return;
    float s = scaleFactor();
    Transform* t = transform();
    Vector3 pos{Screen::width() * 0.5f, Screen::height() * 0.5f, 0};
    if (!(t->position() == pos)) t->SetPosition(pos);
    if (!(t->localScale() == Vector3{s, s, s})) t->SetLocalScale({s, s, s});
    if (!(t->rotation() == Quaternion::Identity())) t->SetRotation(Quaternion::Identity());
    // On a 2160 × 3840 screen with default settings the scale is 2 and the size 1080 × 1920, which
    // covers the screen once scaled.
    if (auto* r = GetComponent<RectTransform>()) {
        Vector2 size = canvasSize();
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->sizeDelta = size;
        r->pivot = {0.5f, 0.5f};
    }
}

void Canvas::Reflect(FieldVisitor& v) {
    v.Field("scaleMode", scaleMode);
    v.Field("referenceResolution", referenceResolution);
    v.Field("matchWidthOrHeight", matchWidthOrHeight);
    v.Field("constantScaleFactor", constantScaleFactor);
    v.Field("sortingOrder", sortingOrder);
}

void CanvasGroup::Reflect(FieldVisitor& v) {
    v.Field("alpha", alpha);
    v.Field("interactable", interactable);
    v.Field("blocksRaycasts", blocksRaycasts);
}

}  // namespace Engine

#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace Engine {
namespace {
struct State {
    PointerEventData data;
    bool active = false;  // a press is being followed
    Vector2 lastPosition;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

PointerSample EventSystem::CurrentPointer() {
    Vector3 m = Input::mousePosition();
    return {{m.x, m.y},
            Input::GetMouseButton(0),
            Input::GetMouseButtonDown(0),
            Input::GetMouseButtonUp(0)};
}

const PointerEventData& EventSystem::pointerData() {
    return S().data;
}

void EventSystem::Reset() {
    S() = {};
}

std::vector<RaycastHit2D> EventSystem::RaycastAll(Vector2 p) {
    std::vector<RaycastHit2D> hits;
    // Laid out now (elements made or moved since the last pass must be hit where they will be
    // drawn). Only targets whose screen rectangle holds the point are asked, a little wider
    // than drawn so that edges are left to the graphic.
    // The candidates are copied out first: a graphic's own test may lay the screen out again.
    std::vector<UIHitTarget> under;
    for (const UIHitTarget& t : UISystem::HitTargets()) {
        if (t.clipped && !t.clipRect.Contains(p)) continue;
        const Rect& b = t.bounds;
        if (p.x < b.x - 1 || p.y < b.y - 1 || p.x > b.xMax() + 1 || p.y > b.yMax() + 1) continue;
        under.push_back(t);
    }
    for (const UIHitTarget& t : under)
        if (t.graphic->Raycast(p)) hits.push_back({t.graphic, t.graphic->gameObject(), t.depth});
    std::reverse(hits.begin(), hits.end());
    return hits;
}

bool EventSystem::IsPointerOverGameObject(Vector2 screen) {
    return !RaycastAll(screen).empty();
}

bool EventSystem::IsPointerOverGameObject() {
    return IsPointerOverGameObject(CurrentPointer().position);
}

void EventSystem::Process() {
    State& s = S();
    const PointerSample p = CurrentPointer();
    PointerEventData& e = s.data;
    e.delta = s.active ? p.position - s.lastPosition : Vector2{};
    e.position = p.position;
    s.lastPosition = p.position;
    // Nothing to route while nothing is pressed: hover is not used, so no raycast either.
    if (!s.active && !p.down) return;
    auto hits = RaycastAll(p.position);
    GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
    e.pointerCurrentRaycast = hit;

    auto press = [&] {
        s.active = true;
        e.pressPosition = p.position;
        e.dragging = false;
        e.eligibleForClick = true;
        e.delta = {};
        GameObject* down = GetEventHandler<IPointerDownHandler>(hit);
        if (down) Execute<IPointerDownHandler>(down, [&](auto& h) { h.OnPointerDown(e); });
        // Something that only clicks still counts as pressed.
        e.pointerPress = down ? down : GetEventHandler<IPointerClickHandler>(hit);
        GameObject* drag = GetEventHandler<IDragHandler>(hit);
        e.pointerDrag = drag;
        if (drag)
            Execute<IInitializePotentialDragHandler>(
                drag, [&](auto& h) { h.OnInitializePotentialDrag(e); });
    };
    auto move = [&] {
        GameObject* drag = e.pointerDrag.Get();
        if (drag && !e.dragging &&
            Vector2::Distance(p.position, e.pressPosition) >= pixelDragThreshold) {
            Execute<IBeginDragHandler>(drag, [&](auto& h) { h.OnBeginDrag(e); });
            e.dragging = true;
            // The press becomes a drag: whatever was pressed lets go without a click.
            if (GameObject* pressed = e.pointerPress.Get(); pressed && pressed != drag) {
                Execute<IPointerUpHandler>(pressed, [&](auto& h) { h.OnPointerUp(e); });
                e.pointerPress = nullptr;
            }
            e.eligibleForClick = false;
        }
        if (e.dragging && (e.delta.x != 0 || e.delta.y != 0) && e.pointerDrag)
            Execute<IDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnDrag(e); });
    };
    auto release = [&] {
        if (GameObject* pressed = e.pointerPress.Get()) {
            Execute<IPointerUpHandler>(pressed, [&](auto& h) { h.OnPointerUp(e); });
            GameObject* click = GetEventHandler<IPointerClickHandler>(hit);
            if (click == pressed && e.eligibleForClick)
                Execute<IPointerClickHandler>(pressed, [&](auto& h) { h.OnPointerClick(e); });
        }
        if (e.dragging && e.pointerDrag)
            Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnEndDrag(e); });
        e.dragging = false;
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.pointerDrag = nullptr;
        s.active = false;
    };

    // A release ends the press being followed (also one lost without an up, after a reset of
    // the input state). A press and release inside one frame is a whole tap.
    if (s.active && (p.up || !p.pressed)) release();
    if (p.down) {
        press();
        if (!p.pressed) release();
    } else if (s.active) {
        move();
    }
}

}  // namespace Engine

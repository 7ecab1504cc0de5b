#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"

namespace Engine {
namespace {
struct State {
    std::function<PointerSample()> source;
    PointerSample injected;
    PointerEventData data;
    bool wasPressed = false;
    bool hadSample = false;
    Vector2 lastPosition;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void EventSystem::SetPointerSource(std::function<PointerSample()> source) {
    S().source = std::move(source);
}

void EventSystem::InjectPointer(Vector2 position, bool pressed, bool present) {
    S().injected = {present, position, pressed};
}

PointerSample EventSystem::CurrentPointer() {
    return S().source ? S().source() : S().injected;
}

const PointerEventData& EventSystem::pointerData() {
    return S().data;
}

void EventSystem::Reset() {
    State& s = S();
    s.data = {};
    s.wasPressed = false;
    s.hadSample = false;
    s.injected = {};
}

std::vector<RaycastHit2D> EventSystem::RaycastAll(Vector2 p) {
    std::vector<RaycastHit2D> hits;
    // Elements made or moved since the last pass must be hit where they will be drawn.
    UISystem::UpdateLayout();
    int depth = 0;
    UISystem::ForEachGraphic([&](const UIVisit& v) {
        ++depth;
        if (!v.graphic->raycastTarget || !v.blocksRaycasts) return;
        if (v.clipped && !v.clipRect.Contains(p)) return;
        if (!v.graphic->Raycast(p)) return;
        hits.push_back({v.graphic, v.graphic->gameObject(), depth});
    });
    std::reverse(hits.begin(), hits.end());
    return hits;
}

bool EventSystem::IsPointerOverGameObject(Vector2 screen) {
    return !RaycastAll(screen).empty();
}

bool EventSystem::IsPointerOverGameObject() {
    PointerSample p = CurrentPointer();
    return p.present && IsPointerOverGameObject(p.position);
}

void EventSystem::Process() {
    State& s = S();
    PointerSample p = CurrentPointer();
    PointerEventData& e = s.data;
    if (!p.present && !s.wasPressed) {
        s.hadSample = false;
        return;
    }
    e.delta = s.hadSample ? p.position - s.lastPosition : Vector2{};
    e.position = p.position;
    s.lastPosition = p.position;
    s.hadSample = true;
    auto hits = RaycastAll(p.position);
    GameObject* hit = hits.empty() ? nullptr : hits.front().gameObject;
    e.pointerCurrentRaycast = hit;
    const bool pressed = p.present && p.pressed;

    if (pressed && !s.wasPressed) {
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
    } else if (pressed && s.wasPressed) {
        GameObject* drag = e.pointerDrag.Get();
        if (drag && !e.dragging &&
            Vector2::Distance(p.position, e.pressPosition) >= pixelDragThreshold) {
            Execute<IBeginDragHandler>(drag, [&](auto& h) { h.OnBeginDrag(e); });
            e.dragging = true;
            // The press becomes a drag: whatever was pressed lets go without a click.
            if (GameObject* press = e.pointerPress.Get(); press && press != drag) {
                Execute<IPointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(e); });
                e.pointerPress = nullptr;
            }
            e.eligibleForClick = false;
        }
        if (e.dragging && (e.delta.x != 0 || e.delta.y != 0) && e.pointerDrag)
            Execute<IDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnDrag(e); });
    } else if (!pressed && s.wasPressed) {
        if (GameObject* press = e.pointerPress.Get()) {
            Execute<IPointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(e); });
            GameObject* click = GetEventHandler<IPointerClickHandler>(hit);
            if (click == press && e.eligibleForClick)
                Execute<IPointerClickHandler>(press, [&](auto& h) { h.OnPointerClick(e); });
        }
        if (e.dragging && e.pointerDrag)
            Execute<IEndDragHandler>(e.pointerDrag.Get(), [&](auto& h) { h.OnEndDrag(e); });
        e.dragging = false;
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.pointerDrag = nullptr;
    }
    s.wasPressed = pressed;
}

}  // namespace Engine

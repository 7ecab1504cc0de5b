#pragma once
// Pointer events for the user interface. Each frame the pointer (the mouse, or the first
// touch) is raycast against the canvases; the top-most raycast target decides who hears
// down, up, click and drag. Handlers are components implementing the interfaces below; the
// events go to the nearest object, from the hit one up through its parents, that has one.
//
// Press, then move past the drag threshold on something draggable: the drag starts, the
// pressed object gets its up event at once and no click follows (a swipe over a button in a
// scroll view does not press it).

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Graphic;

struct PointerEventData {
    Vector2 position;       // screen pixels, bottom-left origin
    Vector2 delta;          // since the last frame
    Vector2 pressPosition;  // where the press began
    bool dragging = false;
    bool eligibleForClick = false;
    Ref<GameObject> pointerPress;           // what got the down event
    Ref<GameObject> pointerDrag;            // what gets the drag events
    Ref<GameObject> pointerCurrentRaycast;  // what is under the pointer now
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
// Sent on press to whatever would be dragged: "a drag may begin".
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};

// What the event system reads each frame: the pointer of engine/input (the mouse, or the first
// touch when touches drive the mouse).
struct PointerSample {
    Vector2 position;
    bool pressed = false;  // held at the end of the frame
    bool down = false;     // went down this frame
    bool up = false;       // went up this frame (down and up may both happen in one frame)
};

struct RaycastHit2D {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    int depth = 0;  // higher is nearer the viewer
};

class EventSystem {
public:
    // Pixels the pointer must move from the press before a drag starts.
    static inline float pixelDragThreshold = 10.0f;

    // This frame's pointer, from engine/input.
    static PointerSample CurrentPointer();

    // Reads the pointer once and delivers this frame's events (the UI system calls it in the
    // input phase).
    static void Process();

    // Everything under a screen point, top-most first.
    static std::vector<RaycastHit2D> RaycastAll(Vector2 screen);
    // Whether the pointer (the mouse position, or the first touch) is over any raycast target
    // of the user interface.
    static bool IsPointerOverGameObject();
    static bool IsPointerOverGameObject(Vector2 screen);

    static const PointerEventData& pointerData();
    // Drops the press and drag in progress (engine reset).
    static void Reset();

    // Calls `fn` on every active and enabled component of `go` that implements T; returns
    // whether any did.
    template <class T, class Fn>
    static bool Execute(GameObject* go, Fn&& fn);
    // The nearest object from `go` up through its parents with a T handler.
    template <class T>
    static GameObject* GetEventHandler(GameObject* go);
};

template <class T, class Fn>
bool EventSystem::Execute(GameObject* go, Fn&& fn) {
    if (!go) return false;
    bool any = false;
    std::vector<Component*> targets;
    for (auto& c : go->components())
        if (dynamic_cast<T*>(c.get()) && c->isActiveAndEnabled() && !c->IsDestroying())
            targets.push_back(c.get());
    for (Component* c : targets) {
        Ref<Component> alive(c);
        if (!alive) continue;
        fn(*dynamic_cast<T*>(c));
        any = true;
    }
    return any;
}

template <class T>
GameObject* EventSystem::GetEventHandler(GameObject* go) {
    for (GameObject* g = go; g; g = g->parentObject())
        for (auto& c : g->components())
            if (dynamic_cast<T*>(c.get()) && c->isActiveAndEnabled() && !c->IsDestroying())
                return g;
    return nullptr;
}

}  // namespace Engine

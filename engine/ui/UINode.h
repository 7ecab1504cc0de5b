#pragma once
// The user-interface components of one object, found once and kept until the object's
// components change. Layout, drawing and raycasts ask for these for every element several
// times a frame; a component lookup is a dynamic cast per component, which made those passes
// cost milliseconds on a screen of 200 elements.
//
// Every user-interface component carries a UIPartStamp, whose construction and destruction
// moves a global epoch on: an entry (and the parent and canvas a RectTransform remembers) is
// good while the epoch has not moved. Other components do not matter here. A component that
// is being destroyed stays listed until it is gone at the end of the frame.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class Canvas;
class CanvasGroup;
class GameObject;
class Graphic;
class LayoutElement;
class LayoutGroup;
class RectMask2D;
class RectTransform;
class Text;

struct UIPartStamp {
    UIPartStamp();
    UIPartStamp(const UIPartStamp&);
    UIPartStamp& operator=(const UIPartStamp&) { return *this; }
    ~UIPartStamp();
};

struct UINode {
    RectTransform* rect = nullptr;
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask2D* mask = nullptr;
    LayoutGroup* layout = nullptr;
    LayoutElement* element = nullptr;
    Text* text = nullptr;
    std::vector<Graphic*> graphics;  // in component order

    // The entry for `go` (never null for a live object; empty parts for nullptr).
    static const UINode& Of(const GameObject* go);
    // Forgets every entry (engine reset).
    static void Clear();
    // Moves when a user-interface component is made or destroyed.
    static uint64_t Epoch();
    static void Touch();

private:
    friend struct UINodeCache;
    Ref<GameObject> self_;
    uint64_t epoch_ = ~uint64_t(0);
    bool Valid(const GameObject* go) const;
    void Build(const GameObject* go);
};

}  // namespace Engine

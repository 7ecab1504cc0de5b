#pragma once
// A canvas on a 540 × 960 screen (scale 0.5 from the 1080 × 1920 reference) and helpers to
// make elements and drive the pointer frame by frame.

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace UITest {

class UIFixture : public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        canvasGo = Engine::GameObject::Create("Canvas");
        canvas = canvasGo->AddComponent<Engine::Canvas>();
    }
    void TearDown() override {
        Engine::Input::Reset();
        EngineFixture::TearDown();
    }
    // An element with its pivot at its centre, anchored at the parent's centre.
    Engine::RectTransform* Element(const char* name, Engine::Vector2 pos, Engine::Vector2 size,
                                   Engine::Transform* parent = nullptr) {
        auto* go = Engine::GameObject::Create(name, parent ? parent : canvasGo->transform());
        auto* rt = go->AddComponent<Engine::RectTransform>();
        rt->sizeDelta = size;
        rt->SetAnchoredPosition(pos);
        return rt;
    }
    Engine::Image* ImageAt(const char* name, Engine::Vector2 pos, Engine::Vector2 size,
                           Engine::Transform* parent = nullptr) {
        auto* rt = Element(name, pos, size, parent);
        return rt->gameObject()->AddComponent<Engine::Image>();
    }
    // Pointer at screen pixel p, pressed or not, for one frame, through engine/input as the
    // window's mouse would report it.
    void Pointer(Engine::Vector2 p, bool pressed) {
        Engine::Input::Push(Engine::PointerMove{p});
        if (pressed != held_)
            pressed ? Engine::Input::Push(Engine::PointerDown{0, p})
                    : Engine::Input::Push(Engine::PointerUp{0, p});
        held_ = pressed;
        Frames(1);
    }
    void Tap(Engine::Vector2 p) {
        Pointer(p, true);
        Pointer(p, false);
    }
    // Press at a, move in `steps` frames to b, release at b.
    void Drag(Engine::Vector2 a, Engine::Vector2 b, int steps) {
        Pointer(a, true);
        for (int i = 1; i <= steps; ++i) Pointer(a + (b - a) * (float(i) / steps), true);
        Pointer(b, false);
    }

    bool held_ = false;
    Engine::GameObject* canvasGo = nullptr;
    Engine::Canvas* canvas = nullptr;
};

}  // namespace UITest

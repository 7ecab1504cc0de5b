#pragma once
// Runs the user interface each frame: in the input phase it lays the canvases out and
// delivers pointer events; in the render phase it lays them out again (for what this frame's
// code changed) and emits their triangles on top of the 3D scene.

#include <functional>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

class Graphic;
class GameObject;

struct UIVisit {
    Graphic* graphic;
    float alpha;          // product of the canvas groups above
    bool blocksRaycasts;  // no canvas group above turns hits off
    bool clipped;
    Rect clipRect;  // screen pixels
};

class UISystem final : public EngineSystem, public IRenderOverlay {
public:
    static UISystem& Instance();

    int order() const override { return 50; }  // after input devices are polled
    void OnInput() override;
    void OnReset() override;
    int overlayOrder() const override { return 0; }
    void BuildOverlay(RenderFrame& frame) override;

    // Anchors, layout groups and canvas roots, top-down. Safe to call any time.
    static void UpdateLayout();
    // Every active and enabled graphic in draw order (back to front).
    static void ForEachGraphic(const std::function<void(const UIVisit&)>& fn);

private:
    UISystem() = default;
};

}  // namespace Engine

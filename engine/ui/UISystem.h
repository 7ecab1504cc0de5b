#pragma once
// Runs the user interface each frame: in the input phase it lays the canvases out and
// delivers pointer events; in the render phase it lays them out again (for what this frame's
// code changed) and emits their triangles on top of the 3D scene.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIFingerprint.h"

namespace Engine {

class Canvas;
class Graphic;
class GameObject;

struct UIVisit {
    Graphic* graphic;
    float alpha;          // product of the canvas groups above
    bool blocksRaycasts;  // no canvas group above turns hits off
    bool clipped;
    Rect clipRect;  // screen pixels
};

// A graphic that pointer hits are tested against, with where it is on screen.
struct UIHitTarget {
    Graphic* graphic;
    int depth;    // its place in draw order, from 1
    Rect bounds;  // the screen rectangle its corners span
    bool clipped;
    Rect clipRect;
};

class UISystem final : public EngineSystem, public IRenderOverlay {
public:
    static UISystem& Instance();

    int order() const override { return 50; }  // after input devices are polled
    FramePart framePart() const override { return FramePart::UI; }
    void OnInput() override;
    void OnReset() override;
    int overlayOrder() const override { return 0; }
    void BuildOverlay(RenderFrame& frame) override;

    // Anchors, layout groups and canvas roots, top-down. Safe to call any time; costs one
    // UIFingerprint when nothing changed since the last pass that changed nothing.
    static void UpdateLayout();
    // Every active and enabled graphic in draw order (back to front).
    static void ForEachGraphic(const std::function<void(const UIVisit&)>& fn);
    // The graphics that take pointer hits, in draw order, laid out now; kept while the screen
    // is unchanged.
    static const std::vector<UIHitTarget>& HitTargets();
    // Forgets what was worked out for the screen: the next pass lays out and emits everything.
    // For state the screen's record cannot see (see UIFingerprint): a graphic that draws from
    // something other than its reflected fields calls this when that changes.
    static void Invalidate();

private:
    UISystem() = default;
    void BuildMesh(RenderFrame& frame);
    // Each root canvas is laid out and emitted on its own: a change in one (a progress bar
    // filling) leaves what the others worked out as it was.
    struct CanvasState {
        Canvas* canvas = nullptr;
        // The canvas as its last layout pass left it (a UIFingerprint record), whether that
        // pass changed nothing (so that running it again would not either), and a count that
        // moves whenever that record does.
        UIRecord laidOut;
        bool settled = false;
        uint64_t version = 1;
        UIPartsMemo memo;
        // Its graphics' quads, cropped, for `quadsVersion` (draws are joined across
        // canvases when the frame is put together).
        bool quadsValid = false;
        uint64_t quadsVersion = 0;
        std::vector<UIMeshBuilder::Quad> quads;
    };
    // The root canvases in draw order, with what was worked out for them.
    void MatchCanvases();
    std::vector<CanvasState> canvases_, previous_;
    UIRecord before_, after_;  // scratch, kept for their capacity
    // Moves whenever the record of any canvas does, or the canvases change.
    uint64_t screenVersion_ = 1;
    // What BuildOverlay emitted, and the hit targets, for the screen of their version.
    bool overlayValid_ = false;
    uint64_t overlayVersion_ = 0;
    std::vector<UIVertex> overlayVertices_;
    std::vector<UIDrawCommand> overlayCommands_;
    uint64_t overlayRevision_ = 0, lastRevision_ = 0;  // RenderFrame::uiRevision
    bool targetsValid_ = false;
    uint64_t targetsVersion_ = 0;
    std::vector<UIHitTarget> targets_;
};

}  // namespace Engine

#pragma once
// Takes part in the frame after LateUpdate: moves cameras along their follow rigs, gathers
// what is visible into a RenderFrame (mesh batches by material, particles, blob shadows, the
// user interface from the overlays) and hands it to the backend. Headless runs use the
// NullRenderer, so the gathering (and its statistics) is the same with or without a window.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/render/IRenderer.h"
#include "engine/render/RenderFrame.h"

namespace Engine {

class Camera;

// Something drawn on top of the 3D scene in screen space (the user interface).
class IRenderOverlay {
public:
    virtual ~IRenderOverlay() = default;
    virtual int overlayOrder() const { return 0; }
    // Adds to the frame's triangles; an overlay that changes uiVertices leaves uiRevision
    // naming the result, or 0.
    virtual void BuildOverlay(RenderFrame& frame) = 0;
};

class RenderSystem final : public EngineSystem {
public:
    static RenderSystem& Instance();

    int order() const override { return 100; }
    FramePart framePart() const override { return FramePart::Render; }
    void OnRender() override;
    void OnReset() override;

    // The backend; null puts the NullRenderer back. Not owned.
    void SetRenderer(IRenderer* renderer);
    IRenderer* renderer() const { return renderer_; }

    void AddOverlay(IRenderOverlay* overlay);
    void RemoveOverlay(IRenderOverlay* overlay);

    // Gathers the frame as seen by `camera` (the main camera when null) without drawing.
    void BuildFrame(RenderFrame& out, Camera* camera = nullptr);
    const RenderFrame& lastFrame() const { return frame_; }
    const RenderStats& stats() const { return stats_; }

    // After the next frame is drawn, writes it as a PNG to `path`; `done` gets the outcome.
    void RequestScreenshot(std::string path, std::function<void(bool ok)> done = {});
    // Why the last screenshot was not saved (the system's reason for a failed write); "" when
    // it was.
    const std::string& screenshotError() const { return screenshotError_; }

private:
    RenderSystem();
    IRenderer* renderer_;
    std::vector<IRenderOverlay*> overlays_;
    RenderFrame frame_;
    RenderStats stats_;
    double lastFrameStart_ = -1;
    std::string screenshotPath_;
    std::function<void(bool)> screenshotDone_;
    std::string screenshotError_;
};

}  // namespace Engine

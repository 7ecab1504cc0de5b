#pragma once
// The OpenGL 3.3 core backend. Translates a RenderFrame into draw calls: the sky gradient,
// instanced mesh batches (lit or unlit, base colour × base map, flash override, linear fog),
// blob shadows, transparent batches, camera-facing particles and the user interface on top.
//
// It draws into a framebuffer of its own the size of the frame and copies that to the window
// before presenting, so the last frame can always be read back (screenshots, visual tests),
// whether or not the window is visible.
//
// GPU copies of meshes and textures are made on first use and again when their version
// changes; copies unused for a few seconds are released. A texture without pixels is logged
// once with its path and drawn as the magenta placeholder.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/render/IRenderer.h"

namespace Engine {

class GLRenderer final : public IRenderer {
public:
    // Needs a current OpenGL 3.3 core context (Window::Create makes one). `present` shows the
    // finished frame (the window's buffer swap); none for offscreen use. nullptr, with the
    // reason in `error`, when the shaders cannot be built.
    static std::unique_ptr<GLRenderer> Create(std::function<void()> present, std::string* error);
    ~GLRenderer() override;

    const char* name() const override { return "opengl"; }
    uint32_t Render(const RenderFrame& frame) override;
    bool ReadPixels(Texture& out) override;

    // Blocks until the GPU has finished what was submitted (benchmarks time whole frames).
    void Finish();
    // Milliseconds of CPU spent in the last Render (translation and submission only).
    double lastSubmitMs() const;
    // How many times the user interface's vertices were sent to the GPU: once for each screen
    // that changed, not again while it stays the same (RenderFrame::uiRevision).
    uint64_t uiUploads() const;
    size_t cachedMeshCount() const;
    size_t cachedTextureCount() const;

    struct Impl;

private:
    explicit GLRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace Engine

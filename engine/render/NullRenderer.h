#pragma once
// The headless backend.

#include "engine/render/IRenderer.h"

namespace Engine {

// Headless: counts what a drawing backend would submit, draws nothing.
class NullRenderer final : public IRenderer {
public:
    const char* name() const override { return "null"; }
    uint32_t Render(const RenderFrame& frame) override { return frame.DrawCallCount(); }
};

}  // namespace Engine

#pragma once
// A backend that turns a RenderFrame into pixels (OpenGL) or into nothing (headless).

#include <memory>
#include <string>

#include "engine/render/RenderFrame.h"

namespace Engine {

class Texture;

class IRenderer {
public:
    virtual ~IRenderer() = default;
    virtual const char* name() const = 0;
    // Draws the frame and presents it. Returns the draw calls actually made.
    virtual uint32_t Render(const RenderFrame& frame) = 0;
    // The last presented frame as an image (rows from the top); false when the backend has no
    // pixels (headless).
    virtual bool ReadPixels(Texture& out) { return false; }
};

}  // namespace Engine

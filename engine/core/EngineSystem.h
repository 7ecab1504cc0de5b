#pragma once
// A subsystem that takes part in the frame (physics, input, animation, particles, rendering).
// Systems are registered with the loop and called in each phase in the order of `order`.
// Frame timing reaches systems the way it reaches game code, through Time (during a fixed
// step Time::deltaTime() is the step), so there is one source of it and no argument to
// disagree with.

#include "engine/core/FrameProfile.h"

namespace Engine {

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Lower runs first within a phase.
    virtual int order() const { return 0; }
    // The part of the frame its phases' time counts in (FrameProfile).
    virtual FramePart framePart() const { return FramePart::Other; }
    // Start of the frame: poll input devices and windows.
    virtual void OnInput() {}
    // Once per fixed step, after the behaviours' FixedUpdate (physics steps here).
    virtual void OnFixedStep() {}
    // After the behaviours' Update and the routine phase (animators, particles).
    virtual void OnUpdate() {}
    // After LateUpdate.
    virtual void OnRender() {}
    // After deferred destruction; the frame is over.
    virtual void OnEndFrame() {}
    // Every scene is being destroyed (engine reset); drop all state.
    virtual void OnReset() {}
    // The window gained or lost the focus (after the behaviours heard it).
    virtual void OnApplicationFocus(bool focused) {}
};

}  // namespace Engine

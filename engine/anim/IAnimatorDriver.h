#pragma once
// Turns an animator's state and parameters into motion. A component that implements this on
// the animator's object is called after every advance of the animator, so procedural motion
// (screens sliding, limbs, skirt panels) follows the same states as the events do.

namespace Engine {

class Animator;

class IAnimatorDriver {
public:
    virtual ~IAnimatorDriver() = default;
    virtual void Drive(const Animator& animator, float deltaTime) = 0;
};

}  // namespace Engine

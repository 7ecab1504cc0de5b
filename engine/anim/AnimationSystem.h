#pragma once
// Advances the active animators and particle systems once per frame, after the behaviours'
// Update and the routines (the loop's OnUpdate). Components join while active and enabled and
// leave when they stop being so; the system installs itself into the loop when the first one
// joins.
//
// Joining and leaving during an advance (an animation event that activates another object or
// deactivates its own) is safe: a leaver's slot is blanked and compacted afterwards, and a
// joiner is first advanced in the next frame.

#include <cstddef>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace Engine {

class Animator;
class ParticleSystem;

class AnimationSystem final : public EngineSystem {
public:
    static AnimationSystem& Get();

    int order() const override { return 0; }
    FramePart framePart() const override { return FramePart::Animation; }
    void OnUpdate() override;
    void OnReset() override;

    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);

    size_t animatorCount() const { return animators_.size() - blankAnimators_; }
    size_t particleSystemCount() const { return particles_.size() - blankParticles_; }

private:
    AnimationSystem() = default;
    template <class T>
    void Compact(std::vector<T*>& v, size_t& blanks);

    std::vector<Animator*> animators_;
    std::vector<ParticleSystem*> particles_;
    size_t blankAnimators_ = 0, blankParticles_ = 0;
};

}  // namespace Engine

/*
 * Drives the registered animators and then the particle systems, each with scaled or unscaled
 * frame time. Each component stores its own index in systemSlot_, with -1 for not registered, so
 * leaving needs no search. Removal only blanks the slot, which keeps the other indexes valid until
 * Compact closes the gaps and renumbers.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
AnimationSystem* gSystem = nullptr;
}

AnimationSystem& AnimationSystem::Get() {
    if (!gSystem) {
        // Never destroyed: components may still leave during static destruction.
        gSystem = new AnimationSystem();
        // Registered with the loop only here, on first use, so a program without such components
        // never runs the system.
        EngineLoop::AddSystem(gSystem);
    }
    return *gSystem;
}

template <class T>
void AnimationSystem::Compact(std::vector<T*>& v, size_t& blanks) {
    // Closes gaps in place and keeps the order: [A, null, C] becomes [A, C], with C's slot going
    // from 2 to 1.
    if (blanks == 0) return;
    size_t out = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i]) continue;
        v[i]->systemSlot_ = int(out);
        v[out++] = v[i];
    }
    v.resize(out);
    blanks = 0;
}

void AnimationSystem::OnUpdate() {
    const float dt = Time::deltaTime();
    const float unscaled = Time::unscaledDeltaTime();
    // Sizes taken up front: whoever joins during the advance waits for the next frame.
    for (size_t i = 0, n = animators_.size(); i < n; ++i) {
        // Read by index each time, because an Add during the advance may reallocate the vector.
        Animator* a = animators_[i];
        if (!a) continue;
        a->Update(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaled : dt);
    }
    Compact(animators_, blankAnimators_);
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
        ParticleSystem* p = particles_[i];
        if (!p) continue;
        p->Simulate(p->main().useUnscaledTime ? unscaled : dt);
    }
    // An animator removed while the particles run stays a blank until the next frame's pass;
    // animatorCount already leaves it out.
    Compact(particles_, blankParticles_);
}

// The slots go back to -1 so that a later Remove does nothing instead of writing into an emptied
// vector.
void AnimationSystem::OnReset() {
    for (Animator* a : animators_)
        if (a) a->systemSlot_ = -1;
    for (ParticleSystem* p : particles_)
        if (p) p->systemSlot_ = -1;
    animators_.clear();
    particles_.clear();
    blankAnimators_ = blankParticles_ = 0;
}

void AnimationSystem::Add(Animator* a) {
    if (a->systemSlot_ >= 0) return;
    a->systemSlot_ = int(animators_.size());
    animators_.push_back(a);
}
void AnimationSystem::Remove(Animator* a) {
    if (a->systemSlot_ < 0) return;
    // Not erased, since that would shift the indexes other components hold and disturb a running
    // loop. One that leaves and joins again gets a new slot at the end.
    animators_[size_t(a->systemSlot_)] = nullptr;
    a->systemSlot_ = -1;
    ++blankAnimators_;
}
void AnimationSystem::Add(ParticleSystem* p) {
    if (p->systemSlot_ >= 0) return;
    p->systemSlot_ = int(particles_.size());
    particles_.push_back(p);
}
void AnimationSystem::Remove(ParticleSystem* p) {
    if (p->systemSlot_ < 0) return;
    particles_[size_t(p->systemSlot_)] = nullptr;
    p->systemSlot_ = -1;
    ++blankParticles_;
}

}  // namespace Engine

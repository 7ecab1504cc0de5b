/*
 * Computes a pose from the animator's current state and parameters, with no animation clips. Drive
 * first advances the smoothed values (stride phase, spin, arm raise, lean, fall), then builds one
 * body offset and rotation from them, and last has Place apply that to the separate parts, so they
 * move as one body.
 */
#include "game/CharacterPoseDriver.h"

#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Game {
using namespace Engine;

// Swings the joint around the torso pivot by the body rotation, then shifts it by the body offset.
// The parts have no common parent bone, so this stands in for one.
void CharacterPoseDriver::Place(Transform* part, Vector3 pivot, Quaternion local) {
    if (!part) return;
    part->SetLocalPosition(bodyOffset_ + bodyRot_ * (pivot - torsoPivot) + torsoPivot);
    part->SetLocalRotation(bodyRot_ * local);
}

void CharacterPoseDriver::Drive(const Animator& animator, float dt) {
    const AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(0);
    const std::string& state = info.name;
    const bool run = state == "Run", twirl = state == "Twirl", fly = state == "FlyUp",
               fail = state == "Fail", dance = state == "Dance";
    const float speed = animator.GetFloat("MovementSpeed");
    // Radians of stride: a run at speed 10 advances 8.5 per second, and below about 7 the floor of
    // 6 holds.
    phase_ += dt * (run ? std::max(6.0f, speed * 0.85f) : 3.0f);
    // Once neither state spins her, whole turns are dropped and the rest unwinds at 720 degrees
    // per second: 1000 becomes 280 and reaches zero in about 0.4 s.
    if (twirl)
        spin_ += dt * 900.0f;
    else if (dance)
        spin_ += dt * 240.0f;
    else
        spin_ = Mathf::MoveTowards(std::fmod(spin_, 360.0f), 0.0f, dt * 720.0f);

    const float wantUp = fly     ? 1.0f
                         : dance ? 0.85f
                                 : std::max(twirl ? 0.45f : 0.0f, animator.GetFloat("ArmsUp"));
    armsUp_ = Mathf::Lerp(armsUp_, wantUp, dt * 10.0f);
    lean_ = Mathf::Lerp(lean_, float(animator.GetInteger("Falling")) * 14.0f, dt * 8.0f);
    // Going down takes about 0.6 s, getting up a quarter of a second.
    fall_ = fail ? Mathf::Clamp01(fall_ + dt * 1.6f) : Mathf::Clamp01(fall_ - dt * 4.0f);

    // The absolute sine gives two bounces per stride cycle, one for each leg.
    const float bob = run ? std::fabs(std::sin(phase_)) * 0.05f : 0.01f * std::sin(phase_);
    bodyOffset_ = {0, bob - fall_ * 0.55f, 0};
    bodyRot_ = Quaternion::Euler(-fall_ * 80.0f + (run ? 6.0f : 0.0f), spin_, lean_);

    const float swing = run ? std::sin(phase_) * 38.0f : 0.0f;
    const float armOut = 12.0f + armsUp_ * 140.0f;
    const float wave = dance ? std::sin(phase_ * 2.0f) * 15.0f : 0.0f;
    Place(torso.Get(), torsoPivot, Quaternion::Identity());
    // The running swing fades as the arms go up and is gone when they are fully raised.
    Place(armL.Get(), shoulderL, Quaternion::Euler(-swing * (1 - armsUp_), 0, -armOut - wave));
    Place(armR.Get(), shoulderR, Quaternion::Euler(swing * (1 - armsUp_), 0, armOut + wave));
    const float legSwing = fly || twirl ? 8.0f : swing;
    Place(legL.Get(), hipL, Quaternion::Euler(legSwing, 0, -2));
    Place(legR.Get(), hipR, Quaternion::Euler(-legSwing, 0, 2));
    if (skirtVisual) {
        skirtVisual->SetLocalPosition(bodyOffset_ + bodyRot_ * (skirtPivot - torsoPivot) +
                                      torsoPivot);
        skirtVisual->SetLocalRotation(bodyRot_);
    }
}

void CharacterPoseDriver::Reflect(FieldVisitor& v) {
    v.Field("torso", torso);
    v.Field("armL", armL);
    v.Field("armR", armR);
    v.Field("legL", legL);
    v.Field("legR", legR);
    v.Field("skirtVisual", skirtVisual);
    v.Field("torsoPivot", torsoPivot);
    v.Field("shoulderL", shoulderL);
    v.Field("shoulderR", shoulderR);
    v.Field("hipL", hipL);
    v.Field("hipR", hipR);
    v.Field("skirtPivot", skirtPivot);
}

BILLOW_COMPONENT(CharacterPoseDriver);

}  // namespace Game

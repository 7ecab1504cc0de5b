#pragma once
// The follow rig: a virtual camera describes where the real camera should be (following a
// target at an offset, with damping, looking at a target, with a field of view). The
// CameraBrain on the real camera takes its pose from the enabled virtual camera of highest
// priority and blends when that changes. Disabling a virtual camera hands the camera to the
// next one, or leaves it where it is when none is left.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace Engine {

class Transform;

class VirtualCamera final : public Component {
public:
    ~VirtualCamera() override;

    Ref<Transform> follow;  // moved to follow's position + followOffset
    Ref<Transform> lookAt;  // aimed at lookAt's position; else keeps its own rotation
    Vector3 followOffset{0, 5, -10};
    // Seconds to close about two thirds of the gap on each axis; 0 follows rigidly.
    Vector3 damping{1, 1, 1};
    float fieldOfView = 60.0f;
    int priority = 10;

    // The pose this rig wants this frame (after UpdateRig).
    Vector3 statePosition() const { return position_; }
    Quaternion stateRotation() const { return rotation_; }
    // Advances the damped follow by dt; the first update (and one after a re-enable) snaps.
    void UpdateRig(float dt);
    // Snap to the target now (a cut).
    void Snap() { needsSnap_ = true; }

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    static const std::vector<VirtualCamera*>& Active();
    // Highest priority; among equals the most recently enabled.
    static VirtualCamera* Live();

private:
    Vector3 position_;
    Quaternion rotation_;
    bool needsSnap_ = true;
    uint64_t enableSerial_ = 0;
};

class Camera;

// On the real camera: applies the live virtual camera with a blend of `blendTime` seconds
// (smoothed) whenever the live one changes, position, rotation and field of view alike.
class CameraBrain final : public Component {
public:
    float blendTime = 0.5f;

    // Called once per frame by the render system after LateUpdate.
    void UpdateBrain(float dt);
    bool isBlending() const { return blendElapsed_ < blendDuration_; }
    VirtualCamera* activeVirtualCamera() const { return live_.Get(); }

    void Reflect(FieldVisitor& v) override;

    static void UpdateAll(float dt);

private:
    Ref<VirtualCamera> live_;
    bool hadLive_ = false;
    Vector3 fromPos_;
    Quaternion fromRot_;
    float fromFov_ = 60;
    float blendElapsed_ = 0, blendDuration_ = 0;
};

}  // namespace Engine

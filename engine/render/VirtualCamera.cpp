/*
 * Picks one enabled virtual camera and drives the real camera from it. Enabled rigs add themselves
 * to one shared list, and Live chooses from it by priority, then by latest enabling. UpdateAll
 * first steps each listed rig, so poses are current, and then lets each enabled brain copy the
 * live rig's pose or blend towards it. A rig that is not live keeps following too, so it is in
 * place when its turn comes.
 */
#include "engine/render/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace Engine {

BILLOW_COMPONENT(VirtualCamera);
BILLOW_COMPONENT(CameraBrain);

namespace {
std::vector<VirtualCamera*>& List() {
    static std::vector<VirtualCamera*> list;
    return list;
}
void Unlist(VirtualCamera* c) {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
}
uint64_t nextSerial = 0;

// Exponential approach: with damping 1 and dt 1, going from 0 to 10 gives 10 - 10 * e^-1, about
// 6.3. For a target at rest two half steps land where one full step does, so frame rate does not
// change the motion.
float Damp(float cur, float target, float damping, float dt) {
    if (damping <= 0 || dt <= 0) return damping <= 0 ? target : cur;
    return target + (cur - target) * std::exp(-dt / damping);
}
}  // namespace

VirtualCamera::~VirtualCamera() {
    Unlist(this);
}
void VirtualCamera::OnEnable() {
    if (std::find(List().begin(), List().end(), this) == List().end()) List().push_back(this);
    enableSerial_ = ++nextSerial;
    needsSnap_ = true;
}
void VirtualCamera::OnDisable() {
    Unlist(this);
}
const std::vector<VirtualCamera*>& VirtualCamera::Active() {
    return List();
}

VirtualCamera* VirtualCamera::Live() {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : List())
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->enableSerial_ > best->enableSerial_))
            best = v;
    return best;
}

void VirtualCamera::UpdateRig(float dt) {
    Transform* self = transform();
    Vector3 desired = self ? self->position() : Vector3::Zero();
    if (Transform* f = follow.Get()) desired = f->position() + followOffset;
    if (needsSnap_) {
        position_ = desired;
    } else {
        position_ = {Damp(position_.x, desired.x, damping.x, dt),
                     Damp(position_.y, desired.y, damping.y, dt),
                     Damp(position_.z, desired.z, damping.z, dt)};
    }
    rotation_ = self ? self->rotation() : Quaternion::Identity();
    if (Transform* l = lookAt.Get()) {
        // Aims from the damped position just computed. A target closer than about 0.0001 units
        // gives no usable direction, so the rig's own rotation stays.
        Vector3 dir = l->position() - position_;
        if (dir.SqrMagnitude() > 1e-8f) rotation_ = Quaternion::LookRotation(dir);
    }
    needsSnap_ = false;
    // The rig's own object carries its pose, so gizmos and game code can read it.
    if (self && follow.Get()) self->SetPositionAndRotation(position_, rotation_);
}

void VirtualCamera::Reflect(FieldVisitor& v) {
    v.Field("follow", follow);
    v.Field("lookAt", lookAt);
    v.Field("followOffset", followOffset);
    v.Field("damping", damping);
    v.Field("fieldOfView", fieldOfView);
    v.Field("priority", priority);
}

void CameraBrain::UpdateBrain(float dt) {
    Camera* cam = GetComponent<Camera>();
    Transform* t = transform();
    if (!cam || !t) return;
    VirtualCamera* live = VirtualCamera::Live();
    if (live != live_.Get()) {
        // Blend from wherever the camera is now (mid-blend included) to the new rig; the very
        // first rig is a cut, as is a change to no rig (the camera simply stays).
        if (live && hadLive_ && blendTime > 0) {
            fromPos_ = t->position();
            fromRot_ = t->rotation();
            fromFov_ = cam->fieldOfView;
            blendElapsed_ = 0;
            blendDuration_ = blendTime;
        } else {
            blendElapsed_ = blendDuration_ = 0;
        }
        live_ = live;
        // Stays set once a rig was live, so a rig that appears after a spell with none blends in
        // from where the camera rests.
        if (live) hadLive_ = true;
    }
    if (!live) return;
    Vector3 pos = live->statePosition();
    Quaternion rot = live->stateRotation();
    float fov = live->fieldOfView;
    if (blendElapsed_ < blendDuration_) {
        blendElapsed_ += dt;
        float u = Mathf::Clamp01(blendElapsed_ / blendDuration_);
        // Smoothstep: u = 0.25 gives 0.0625 * 2.5, about 0.16, and u = 0.5 gives 0.5, so the blend
        // starts and ends gently. The target pose is the live rig's current one, even while it
        // moves.
        float s = u * u * (3 - 2 * u);
        pos = Vector3::Lerp(fromPos_, pos, s);
        rot = Quaternion::Slerp(fromRot_, rot, s);
        fov = Mathf::Lerp(fromFov_, fov, s);
    }
    t->SetPositionAndRotation(pos, rot);
    cam->fieldOfView = fov;
}

void CameraBrain::UpdateAll(float dt) {
    // Runs over copies, so that a change to either list during the updates cannot invalidate the
    // loop's iterators.
    for (VirtualCamera* v : std::vector<VirtualCamera*>(List())) v->UpdateRig(dt);
    for (Camera* c : std::vector<Camera*>(Camera::allCameras()))
        if (auto* b = c->GetComponent<CameraBrain>(); b && b->enabled()) b->UpdateBrain(dt);
}

void CameraBrain::Reflect(FieldVisitor& v) {
    v.Field("blendTime", blendTime);
}

}  // namespace Engine

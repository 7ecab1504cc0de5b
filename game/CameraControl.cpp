#include "game/CameraControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Application.h"
#include "engine/render/Camera.h"
#include "engine/render/VirtualCamera.h"

namespace Game {
using namespace Engine;

CameraControl* CameraControl::Instance() {
    if (CameraControl* c = instance_.Get()) return c;
    for (Scene* s : SceneManager::AllScenes())
        for (auto& root : s->rootObjects())
            if (auto* c = root->GetComponentInChildren<CameraControl>()) {
                instance_ = c;
                return c;
            }
    return nullptr;
}

Camera* CameraControl::Cam() const {
    return cam.Get();
}

void CameraControl::Awake() {
    instance_ = this;
    if (!cam) cam = GetComponent<Camera>();
    // Headless, nobody sees the 3D view: the camera is kept for its maths (world to screen for
    // flying coins) but gathers no frame. The interface is still laid out and built.
    if (cam && Application::isBatchMode()) cam->SetEnabled(false);
    defaultFOV_ = targetFOV =
        inGameCamera ? inGameCamera->fieldOfView : (cam ? cam->fieldOfView : 60);
}

void CameraControl::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void CameraControl::Update() {
    if (!inGameCamera || !cam) return;
    inGameCamera->fieldOfView = Mathf::Lerp(cam->fieldOfView, targetFOV, Time::deltaTime() * 4.0f);
}

void CameraControl::SetCameraState(CameraState state) {
    if (!inGameCamera) return;
    inGameCamera->SetEnabled(false);
    if (state == CameraState::InGame) {
        // After the finale the level is over: she dances on her hoop, framed as in the finale.
        if (!finaleSeen_) {
            inGameCamera->followOffset = defaultOffset_;
            inGameCamera->damping = defaultDamping_;
            inGameCamera->transform()->SetRotation(defaultRotation_);
        }
        inGameCamera->SetEnabled(true);
        targetFOV = defaultFOV_;
    } else if (state == CameraState::Finale) {
        finaleSeen_ = true;
        if (finaleOffset.SqrMagnitude() > 0) {
            inGameCamera->followOffset = finaleOffset;
            // She rises fast: the rig keeps up in height so she stays in frame.
            inGameCamera->damping = {defaultDamping_.x, 0.02f, defaultDamping_.z};
            inGameCamera->transform()->SetRotation(Quaternion::Euler(finalePitch, 0, 0));
        }
        inGameCamera->SetEnabled(true);
        targetFOV = defaultFOV_ * 1.5f;
    }
}

void CameraControl::AttachCharacter(Transform* target) {
    if (inGameCamera) inGameCamera->follow = target;
}

void CameraControl::Reflect(FieldVisitor& v) {
    v.Field("cam", cam);
    v.Field("inGameCamera", inGameCamera);
    v.Field("finaleOffset", finaleOffset);
    v.Field("finalePitch", finalePitch);
}

BILLOW_COMPONENT(CameraControl);

}  // namespace Game

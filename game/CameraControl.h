#pragma once
// The game camera's framing: the rig's virtual camera follows the player; the finale widens
// the field of view by half and, when a finale offset is set, pulls the rig back and levels it
// so the hoops above the finish fan are in view.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {
class Camera;
class VirtualCamera;
}  // namespace Engine

namespace Game {

class CameraControl final : public Engine::Behaviour {
public:
    enum class CameraState { InGame = 0, Finale = 1 };

    Engine::Ref<Engine::Camera> cam;
    Engine::Ref<Engine::VirtualCamera> inGameCamera;
    float targetFOV = 60;
    // The rig's offset from the player and its pitch (degrees) during the finale; a zero offset
    // keeps the running framing.
    Engine::Vector3 finaleOffset;
    float finalePitch = 10;

    // The live camera control; searched for in the loaded scenes when the stored one is gone.
    static CameraControl* Instance();
    Engine::Camera* Cam() const;
    float DefaultFOV() const { return defaultFOV_; }
    void SetCameraState(CameraState state);
    void AttachCharacter(Engine::Transform* target);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<CameraControl> instance_;
    float defaultFOV_ = 60;
    Engine::Vector3 defaultOffset_;
    Engine::Vector3 defaultDamping_;
    bool finaleSeen_ = false;
    Engine::Quaternion defaultRotation_;
};

}  // namespace Game

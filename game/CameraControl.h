#pragma once
// The game camera's framing: the rig's virtual camera follows the player; the finale widens
// the field of view by half.

#include "engine/core/Component.h"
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
};

}  // namespace Game

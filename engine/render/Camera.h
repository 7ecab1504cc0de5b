#pragma once
// A perspective camera. Screen coordinates are pixels from the bottom-left corner of the
// screen (y up); z of a screen point is the distance in front of the camera along its forward.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Component {
public:
    ~Camera() override;

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    int cullingMask = -1;  // layers drawn: bit n for layer n
    float depth = 0;       // cameras with a higher depth draw later

    // The screen's aspect unless one was set; ResetAspect goes back to following the screen.
    float aspect() const;
    void SetAspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_ = 0; }
    int pixelWidth() const;
    int pixelHeight() const;

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;  // 0 … 1 across the view
    Vector3 ScreenToWorldPoint(Vector3 screen) const;   // z: distance in front of the camera
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    // From the near plane through the screen point, unit direction.
    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ViewportPointToRay(Vector2 viewport) const;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // The enabled camera tagged "MainCamera", else the first enabled one, else nullptr.
    static Camera* main();
    static const std::vector<Camera*>& allCameras();

private:
    float aspect_ = 0;
};

}  // namespace Engine

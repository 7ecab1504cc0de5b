/*
 * Converts points between world, viewport and screen space, and keeps the list of enabled cameras
 * from which the main one is picked. World points go through the view matrix, then the projection,
 * then the divide by w; the way back inverts both matrices to get a ray and walks along it to the
 * wanted depth. The screen versions only scale by the pixel size around the viewport ones.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Screen.h"

namespace Engine {

BILLOW_COMPONENT(Camera);

namespace {
std::vector<Camera*>& List() {
    static std::vector<Camera*> list;
    return list;
}
void Unlist(Camera* c) {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), c), l.end());
}
}  // namespace

Camera::~Camera() {
    Unlist(this);
}
void Camera::OnEnable() {
    if (std::find(List().begin(), List().end(), this) == List().end()) List().push_back(this);
}
void Camera::OnDisable() {
    Unlist(this);
}
const std::vector<Camera*>& Camera::allCameras() {
    return List();
}

// The list is in order of enabling, so with several tagged cameras the one enabled earliest wins.
Camera* Camera::main() {
    for (Camera* c : List())
        if (c->gameObject() && c->gameObject()->CompareTag("MainCamera")) return c;
    return List().empty() ? nullptr : List().front();
}

float Camera::aspect() const {
    // Zero or less means that no aspect was set and the screen's is followed.
    if (aspect_ > 0) return aspect_;
    return float(Screen::width()) / float(Screen::height());
}
int Camera::pixelWidth() const {
    return Screen::width();
}
int Camera::pixelHeight() const {
    return Screen::height();
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    if (!t) return Matrix4x4::Identity();
    // Scale is fixed at one so that a scaled object or parent does not stretch the view.
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::One()).Inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    // The limits keep the projection invertible: the near plane stays above zero, the far plane
    // stays beyond it, and the angle stays short of 180 degrees, where the tangent of its half has
    // no finite value.
    float n = std::max(nearClipPlane, 1e-4f);
    float f = std::max(farClipPlane, n + 1e-3f);
    float fov = Mathf::Clamp(fieldOfView, 1e-3f, 179.0f);
    return Matrix4x4::Perspective(fov, aspect(), n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1.0f};
    // Points behind the camera keep the mirrored projection a perspective divide gives; callers
    // look at z (negative behind) to tell.
    float w = std::fabs(clip.w) < 1e-8f ? 1e-8f : clip.w;
    // Maps -1 … 1 to 0 … 1, so a point on the view axis lands at 0.5. The third value is
    // view-space depth, not clip depth.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    // Along the ray through the point, at view-space depth z.
    Ray r = ViewportPointToRay({viewport.x, viewport.y});
    Vector3 fwd = transform() ? transform()->forward() : Vector3::Forward();
    Vector3 camPos = transform() ? transform()->position() : Vector3::Zero();
    float along = Vector3::Dot(r.direction, fwd);
    // A ray at right angles to forward, or pointing back, never reaches the depth; the camera's
    // position is returned instead of dividing by almost zero.
    if (along < 1e-6f) return camPos;
    float nearDepth = Vector3::Dot(r.origin - camPos, fwd);
    // The ray starts on the near plane and is slanted, so the depth still to cover is divided by
    // its forward share. For depth 10, near 0.3 and `along` 0.97, that is 9.7 / 0.97 = 10 units
    // along the ray.
    return r.GetPoint((viewport.z - nearDepth) / along);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(
        {screen.x / float(pixelWidth()), screen.y / float(pixelHeight()), screen.z});
}

Ray Camera::ViewportPointToRay(Vector2 viewport) const {
    Matrix4x4 inv = (projectionMatrix() * worldToCameraMatrix()).Inverse();
    float x = viewport.x * 2.0f - 1.0f, y = viewport.y * 2.0f - 1.0f;
    // Clip depth -1 is the near plane and 1 the far plane; the two unprojected points give the ray
    // its origin and direction.
    Vector3 nearP = inv.MultiplyPoint({x, y, -1.0f});
    Vector3 farP = inv.MultiplyPoint({x, y, 1.0f});
    return {nearP, (farP - nearP).Normalized()};
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    return ViewportPointToRay({screen.x / float(pixelWidth()), screen.y / float(pixelHeight())});
}

void Camera::Reflect(FieldVisitor& v) {
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("clearFlags", clearFlags);
    v.Field("backgroundColor", backgroundColor);
    v.Field("cullingMask", cullingMask);
    v.Field("depth", depth);
}

}  // namespace Engine

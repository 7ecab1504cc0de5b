/*
 * Fits a background object to the camera's view each frame, from its distance and the field of
 * view.
 */
#include "game/ResizeToViewFrustum.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace Game {
using namespace Engine;

void ResizeToViewFrustum::LateUpdate() {
    if (!cam || !backgroundObjectScaleable || !backgroundObjectScaleable->activeSelf()) return;
    // Measured from this object, not from cam, so the two need to share a position.
    const float d = Vector3::Distance(transform()->position(),
                                      backgroundObjectScaleable->transform()->position());
    // Height of the view at distance d: 10 units away at 60 degrees gives 2 * 10 * tan(30°), about
    // 11.5.
    const float h = 2.0f * d * std::tan(cam->fieldOfView * Mathf::Deg2Rad * 0.5f);
    const float w = h * cam->aspect();
    backgroundObjectScaleable->transform()->SetLocalScale({w, maintainAspectRatio ? w : h, 1});
}

void ResizeToViewFrustum::Reflect(FieldVisitor& v) {
    v.Field("cam", cam);
    v.Field("backgroundObjectScaleable", backgroundObjectScaleable);
    v.Field("maintainAspectRatio", maintainAspectRatio);
}

BILLOW_COMPONENT(ResizeToViewFrustum);

}  // namespace Game

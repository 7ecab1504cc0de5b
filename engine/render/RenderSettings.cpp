/*
 * Holds the look shared by the whole scene in static fields, which RenderSystem::BuildFrame reads
 * when it has a camera. Enabling a SceneRenderSettings copies its values over them, and
 * RenderSystem::OnReset brings the defaults back through Reset.
 */
#include "engine/render/RenderSettings.h"

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(SceneRenderSettings);

void RenderSettings::Reset() {
    fog = false;
    fogColor = {0.5f, 0.5f, 0.5f, 1.0f};
    fogMode = FogMode::Linear;
    fogStartDistance = 0.0f;
    fogEndDistance = 300.0f;
    ambientLight = {0.4f, 0.4f, 0.45f, 1.0f};
    skybox.reset();
}

// Replaces the six values together, without blending, so the component enabled last decides them.
void SceneRenderSettings::Apply() const {
    RenderSettings::fog = fog;
    RenderSettings::fogColor = fogColor;
    RenderSettings::fogStartDistance = fogStartDistance;
    RenderSettings::fogEndDistance = fogEndDistance;
    RenderSettings::ambientLight = ambientLight;
    RenderSettings::skybox = skybox;
}

void SceneRenderSettings::Reflect(FieldVisitor& v) {
    v.Field("fog", fog);
    v.Field("fogColor", fogColor);
    v.Field("fogStartDistance", fogStartDistance);
    v.Field("fogEndDistance", fogEndDistance);
    v.Field("ambientLight", ambientLight);
    v.Field("skybox", skybox);
}

}  // namespace Engine

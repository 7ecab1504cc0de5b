#pragma once
// Scene-wide look: linear fog and the sky. Game code sets these directly (world colours);
// content sets them with a SceneRenderSettings component in the scene.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace Engine {

enum class FogMode { Linear = 1 };

class RenderSettings {
public:
    static inline bool fog = false;
    static inline Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    static inline FogMode fogMode = FogMode::Linear;
    static inline float fogStartDistance = 0.0f;
    static inline float fogEndDistance = 300.0f;
    static inline Color ambientLight{0.4f, 0.4f, 0.45f, 1.0f};
    // Drawn behind everything by cameras that clear to the sky; a "Sky" material reads
    // "_SkyGradientTop" and "_SkyGradientBottom".
    static inline std::shared_ptr<Material> skybox;

    static void Reset();
};

// Applies its fields to RenderSettings when it becomes active (a scene loading).
class SceneRenderSettings final : public Component {
public:
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStartDistance = 0.0f;
    float fogEndDistance = 300.0f;
    Color ambientLight{0.4f, 0.4f, 0.45f, 1.0f};
    std::shared_ptr<Material> skybox;

    void Apply() const;
    void OnEnable() override { Apply(); }
    void Reflect(FieldVisitor& v) override;
};

}  // namespace Engine

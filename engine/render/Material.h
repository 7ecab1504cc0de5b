#pragma once
// A shader name and named properties: colours ("_BaseColor", "_Color", "_SkyGradientTop"),
// floats ("_OverrideFlash") and textures ("_BaseMap"). Renderers share a material until code
// asks for its own copy (Renderer::material()), so tinting one object leaves the others alone.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Engine {

// The shaders every renderer knows. Unknown names draw as "Lit".
namespace Shaders {
inline constexpr const char* Lit = "Lit";            // base colour × base map, lit, fogged, flash
inline constexpr const char* Unlit = "Unlit";        // base colour × base map, fogged
inline constexpr const char* Sky = "Sky";            // vertical gradient behind everything
inline constexpr const char* Particle = "Particle";  // camera-facing quads, alpha blended
inline constexpr const char* Transparent = "Transparent";  // lit, alpha blended
}  // namespace Shaders

// Property names the renderers read.
namespace MaterialProps {
inline constexpr const char* BaseColor = "_BaseColor";
inline constexpr const char* Color = "_Color";  // older name of the base colour
inline constexpr const char* BaseMap = "_BaseMap";
inline constexpr const char* MainTex = "_MainTex";              // older name of the base map
inline constexpr const char* OverrideFlash = "_OverrideFlash";  // 0 … 1 blend to the flash colour
inline constexpr const char* FlashColor = "_FlashColor";
inline constexpr const char* SkyGradientTop = "_SkyGradientTop";
inline constexpr const char* SkyGradientBottom = "_SkyGradientBottom";
inline constexpr const char* Emission = "_EmissionColor";
}  // namespace MaterialProps

class Material : public Asset {
public:
    static constexpr const char* kAssetTypeName = "Material";

    explicit Material(std::string shader = Shaders::Lit) : shader_(std::move(shader)) {}
    Material(const Material&) = default;
    // A copy with the same properties: what a renderer gets when it asks for its own material.
    std::shared_ptr<Material> Clone() const;

    const std::string& shader() const { return shader_; }
    void SetShader(std::string shader) {
        shader_ = std::move(shader);
        Touch();
    }

    void SetColor(std::string_view name, Color c);
    // The colour, or `fallback` when the material has none of that name.
    Color GetColor(std::string_view name, Color fallback = Color::White()) const;
    void SetFloat(std::string_view name, float v);
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture> t);
    std::shared_ptr<Texture> GetTexture(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    // The base colour the shaders use: "_BaseColor", else "_Color", else white. `color` sets
    // both names, so code written against either sees the change.
    Color color() const;
    void SetColorMain(Color c);
    // The base map: "_BaseMap", else "_MainTex", else none (white).
    std::shared_ptr<Texture> mainTexture() const;

    // Draw order among materials: higher draws later (transparent things after opaque ones).
    int renderQueue = 2000;

    const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
    const std::map<std::string, float, std::less<>>& floats() const { return floats_; }
    const std::map<std::string, std::shared_ptr<Texture>, std::less<>>& textures() const {
        return textures_;
    }
    // Bumped on every change; renderers cache per-material state by it.
    uint32_t version() const { return version_; }

private:
    void Touch() { ++version_; }
    std::string shader_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    uint32_t version_ = 1;
};

}  // namespace Engine

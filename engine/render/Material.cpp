/*
 * Stores properties in three maps by name, one per type, so a colour and a float may share a name.
 * Setters replace or add an entry and raise the version, even for an equal value. Getters leave
 * the material unchanged when a name is absent.
 */
#include "engine/render/Material.h"

namespace Engine {

// Textures are shared with the original, not duplicated; the copy also starts at the original's
// version.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    m->SetName(name() + " (Instance)");
    return m;
}

void Material::SetColor(std::string_view name, Color c) {
    colors_.insert_or_assign(std::string(name), c);
    Touch();
}

Color Material::GetColor(std::string_view name, Color fallback) const {
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

void Material::SetFloat(std::string_view name, float v) {
    floats_.insert_or_assign(std::string(name), v);
    Touch();
}

float Material::GetFloat(std::string_view name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> t) {
    textures_.insert_or_assign(std::string(name), std::move(t));
    Touch();
}

std::shared_ptr<Texture> Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

// A texture set to null still counts as present.
bool Material::HasProperty(std::string_view name) const {
    return colors_.count(name) || floats_.count(name) || textures_.count(name);
}

Color Material::color() const {
    if (auto it = colors_.find(MaterialProps::BaseColor); it != colors_.end()) return it->second;
    return GetColor(MaterialProps::Color, Color::White());
}

void Material::SetColorMain(Color c) {
    SetColor(MaterialProps::BaseColor, c);
    SetColor(MaterialProps::Color, c);
}

std::shared_ptr<Texture> Material::mainTexture() const {
    // A null "_BaseMap" falls through to "_MainTex" just like an absent one.
    if (auto t = GetTexture(MaterialProps::BaseMap)) return t;
    return GetTexture(MaterialProps::MainTex);
}

}  // namespace Engine

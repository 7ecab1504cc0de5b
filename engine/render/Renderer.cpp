/*
 * Keeps the list of enabled renderers that RenderSystem::BuildFrame walks, and the material slots
 * of each renderer. instanced_ runs beside materials_: false marks a shared slot, which
 * materials() replaces with a private copy, and the setters mark slots shared again.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/core/Reflection.h"

namespace Engine {
namespace {
std::vector<Renderer*>& List() {
    static std::vector<Renderer*> list;
    return list;
}
void Unlist(Renderer* r) {
    auto& l = List();
    l.erase(std::remove(l.begin(), l.end(), r), l.end());
}
}  // namespace

Renderer::~Renderer() {
    // The list holds raw pointers, so a destroyed renderer must not stay in it. Removing one that
    // is already gone does nothing.
    Unlist(this);
}

const std::vector<Renderer*>& Renderer::Active() {
    return List();
}

void Renderer::OnEnable() {
    if (std::find(List().begin(), List().end(), this) == List().end()) List().push_back(this);
}
void Renderer::OnDisable() {
    Unlist(this);
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
        instanced_.push_back(false);
    } else {
        materials_[0] = std::move(m);
        // The flags may be fewer than the slots, so they are extended before slot 0 is written.
        instanced_.resize(materials_.size());
        instanced_[0] = false;
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
    materials_ = std::move(m);
    instanced_.assign(materials_.size(), false);
}

std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty()) SetSharedMaterial(nullptr);
    // This copies every slot, not only the first.
    materials();
    return materials_[0];
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    instanced_.resize(materials_.size(), false);
    for (size_t i = 0; i < materials_.size(); ++i) {
        // A slot already copied is kept, so earlier changes to it survive repeated calls.
        if (instanced_[i]) continue;
        materials_[i] = materials_[i] ? materials_[i]->Clone() : std::make_shared<Material>();
        instanced_[i] = true;
    }
    return materials_;
}

bool Renderer::HasInstancedMaterial(size_t i) const {
    return i < instanced_.size() && instanced_[i];
}

void Renderer::Reflect(FieldVisitor& v) {
    v.Field("materials", materials_);
    // Reading puts shared assets into the slots, so old flags would wrongly protect them from
    // being copied.
    if (v.IsReading()) instanced_.assign(materials_.size(), false);
    v.Field("castShadows", castShadows);
    v.Field("sortingOrder", sortingOrder);
}

}  // namespace Engine

#pragma once
// Base of everything drawn in the 3D scene. Holds the shared materials; `material()` and
// `materials()` give this object copies of its own on first use, so that tinting or flashing
// one object changes no other object that shares the asset.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"

namespace Engine {

class Renderer : public Component {
public:
    ~Renderer() override;

    // The first shared material (none when the list is empty); setting it replaces slot 0.
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);

    // This object's own copy of material 0 (made once; an empty slot gets a default Lit one).
    std::shared_ptr<Material> material();
    // Own copies of every material slot.
    const std::vector<std::shared_ptr<Material>>& materials();
    void SetMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(std::move(m)); }
    // Whether slot i is this object's own copy.
    bool HasInstancedMaterial(size_t i) const;

    // Objects on layers whose bit is clear in the camera's culling mask are not drawn.
    bool castShadows = true;
    int sortingOrder = 0;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Every active-and-enabled renderer, in the order they were enabled.
    static const std::vector<Renderer*>& Active();

protected:
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> instanced_;
};

}  // namespace Engine

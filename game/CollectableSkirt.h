#pragma once
// A skirt piece: adds `value` size steps to the skirt; drawn in the skirt's colours.

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/Collectable.h"

namespace Engine {
class MeshRenderer;
}

namespace Game {

class SkirtColorSkin;

class CollectableSkirt final : public Collectable {
public:
    int value = 3;
    Engine::Ref<Engine::MeshRenderer> renderer;
    std::shared_ptr<SkirtColorSkin> overrideSkirtColor;

    void ApplyColor(const std::shared_ptr<SkirtColorSkin>& skin);

    void Start() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

protected:
    void OnCollect() override;

private:
    Engine::ScopedConnection skinConnection_;
};

}  // namespace Game

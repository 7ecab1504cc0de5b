#pragma once
// Dresses a character model in its design's texture and shows the hat when the design has one.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Engine {
class Renderer;
}

namespace Game {

class CharacterDesignSkin;

class CharacterGraphicControl final : public Engine::Behaviour {
public:
    bool manualUpdateSkin = false;
    Engine::Ref<Engine::Renderer> rend;
    Engine::Ref<Engine::Renderer> hatRenderer;
    std::shared_ptr<CharacterDesignSkin> overrideDesign;

    void UpdateCharacterSkin(const std::shared_ptr<CharacterDesignSkin>& skin);

    void Start() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::ScopedConnection designConnection_;
};

}  // namespace Game

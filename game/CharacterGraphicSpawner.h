/*
 * Listeners of OnSkinUpdated get the model just spawned, while modelObject and CurrentSkin keep
 * the latest state for those who ask later.
 */
#pragma once
// Puts the selected character design's model under itself and tells who listens.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/data/Prefab.h"

namespace Game {

class CharacterDesignSkin;

class CharacterGraphicSpawner final : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::Prefab> defaultPlayerModel;
    Engine::Ref<Engine::GameObject> modelObject;
    // When set, Start neither spawns nor subscribes, so the owner has to call UpdateCharacterModel
    // itself.
    bool manualSpawn = false;
    bool manualUpdate = false;
    int layerSet = 3;
    Engine::Event<Engine::GameObject*> OnSkinUpdated;

    const std::shared_ptr<CharacterDesignSkin>& CurrentSkin() const { return currentSkin_; }
    void UpdateCharacterModel(const std::shared_ptr<CharacterDesignSkin>& skin);

    void Start() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    // May be null, which means the default model was asked for.
    std::shared_ptr<CharacterDesignSkin> currentSkin_;
    Engine::ScopedConnection designConnection_;
};

}  // namespace Game

/*
 * Keeps one character model under this object and replaces it when the selected design changes.
 * Start subscribes to the skin manager and spawns the first model; later changes arrive through
 * the same UpdateCharacterModel, which ends by handing the new model to its listeners.
 */
#include "game/CharacterGraphicSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Instantiate.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkinManager.h"

namespace Game {
using namespace Engine;

namespace {
void SetLayerRecursively(Transform* t, int layer) {
    t->gameObject()->SetLayer(layer);
    for (int i = 0; i < t->childCount(); ++i) SetLayerRecursively(t->GetChild(i), layer);
}
}  // namespace

void CharacterGraphicSpawner::Start() {
    if (manualSpawn) return;
    SkinManager* skins = SkinManager::Instance();
    if (skins)
        designConnection_ = skins->OnCharacterDesignChanged.Add(
            [self = Ref<CharacterGraphicSpawner>(this)](std::shared_ptr<CharacterDesignSkin> d) {
                if (self) self->UpdateCharacterModel(d);
            });
    // Without a skin manager the null design leads to the default model.
    UpdateCharacterModel(skins ? skins->GetCurrentCharacterSkin() : nullptr);
}

void CharacterGraphicSpawner::OnDestroy() {
    designConnection_.Disconnect();
}

void CharacterGraphicSpawner::UpdateCharacterModel(
    const std::shared_ptr<CharacterDesignSkin>& skin) {
    currentSkin_ = skin;
    // The old model goes before the prefab is checked, so with neither an override nor a default
    // the character ends up with no model and listeners hear nothing.
    if (modelObject) Object::Destroy(modelObject.Get());
    auto prefab =
        skin && skin->graphicsObjectOverride ? skin->graphicsObjectOverride : defaultPlayerModel;
    if (!prefab) return;
    GameObject* model = Instantiate(prefab, transform());
    modelObject = model;
    // Starts at this object, not at the model, so the spawner itself changes layer too. Done
    // before the event, so listeners get a model already on its layer.
    SetLayerRecursively(transform(), layerSet);
    OnSkinUpdated.Invoke(model);
}

void CharacterGraphicSpawner::Reflect(FieldVisitor& v) {
    v.Field("defaultPlayerModel", defaultPlayerModel);
    v.Field("manualSpawn", manualSpawn);
    v.Field("manualUpdate", manualUpdate);
    v.Field("layerSet", layerSet);
}

BILLOW_COMPONENT(CharacterGraphicSpawner);

}  // namespace Game

/*
 * Colours a skirt piece on the track and adds its value to the player's skirt when it is
 * collected. The colour comes from the override if there is one, otherwise from the skin manager,
 * whose later changes are followed until the piece is destroyed.
 */
#include "game/CollectableSkirt.h"

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshRenderer.h"
#include "game/PlayerControl.h"
#include "platform/Haptics.h"
#include "store/SkinManager.h"
#include "store/SkirtColorSkin.h"

namespace Game {
using namespace Engine;

void CollectableSkirt::Start() {
    // An overridden piece never subscribes, so it keeps its colour when the player picks another
    // skin.
    if (overrideSkirtColor) {
        ApplyColor(overrideSkirtColor);
    } else if (SkinManager* skins = SkinManager::Instance()) {
        ApplyColor(skins->GetCurrentSkirtColor(false));
        skinConnection_ = skins->OnSkirtSkinChanged.Add(
            [self = Ref<CollectableSkirt>(this)](std::shared_ptr<SkirtColorSkin> c) {
                if (self) self->ApplyColor(c);
            });
    }
}

void CollectableSkirt::OnDestroy() {
    skinConnection_.Disconnect();
}

void CollectableSkirt::ApplyColor(const std::shared_ptr<SkirtColorSkin>& skin) {
    if (!skin || !renderer) return;
    // These are the shared materials, so a write here shows on whatever else uses them, not just
    // on this piece.
    const auto& mats = renderer->sharedMaterials();
    if (mats.size() > 0 && mats[0]) {
        mats[0]->SetTexture("_BaseMap", skin->ReturnCollectableSkirtTexture());
        mats[0]->SetColor("_BaseColor", skin->ReturnSpriteColor());
    }
    // The second slot is the edge; a mesh with a single material goes without it.
    if (mats.size() > 1 && mats[1]) mats[1]->SetColor("_BaseColor", skin->edgeColor);
}

void CollectableSkirt::OnCollect() {
    Platform::Haptics::Light();
    EventLog::Write("pickup",
                    {{"kind", "skirt"}, {"value", value}, {"z", transform()->position().z}});
    Audio::PlayEffect("skirt_piece");
    // The skirt grows before the piece is destroyed, by as many steps as the piece's value.
    if (PlayerControl* p = CharacterTarget()) p->IncrementSkirt(value);
    Object::Destroy(gameObject());
}

void CollectableSkirt::Reflect(FieldVisitor& v) {
    // The base class adds its own field, collectInstant, which decides whether the piece flies or
    // is taken at once.
    Collectable::Reflect(v);
    v.Field("value", value);
    v.Field("renderer", renderer);
    v.Field("overrideSkirtColor", overrideSkirtColor);
}

BILLOW_COMPONENT(CollectableSkirt);

}  // namespace Game

/*
 * Ties a skirt colour to its ownership setting and loads its data, with placeholders for textures
 * that fail.
 */
#include "store/SkirtColorSkin.h"

#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"

namespace Game {

void SkirtColorSkin::UnlockThisItem() {
    UnlockUnder(OwnedKey());
}

bool SkirtColorSkin::IsItemUnlocked() const {
    return UnlockedUnder(OwnedKey());
}

void SkirtColorSkin::Reflect(Engine::FieldVisitor& v) {
    // The base reads the tag, which names the skin if a texture below fails.
    Skin::Reflect(v);
    v.Field("color", color);
    v.Field("edgeColor", edgeColor);
    OptionalAsset(v, "baseMap", baseMap, Engine::Texture::Placeholder());
    OptionalAsset(v, "collectableSkirtOverrideMap", collectableSkirtOverrideMap,
                  Engine::Texture::Placeholder());
}

BILLOW_DATA_ASSET(SkirtColorSkin);

}  // namespace Game

#include "store/CharacterDesignSkin.h"

#include "engine/core/Reflection.h"
#include "engine/render/Texture.h"

namespace Game {

void CharacterDesignSkin::UnlockThisItem() {
    UnlockUnder(OwnedKey());
}

bool CharacterDesignSkin::IsItemUnlocked() const {
    return UnlockedUnder(OwnedKey());
}

void CharacterDesignSkin::Reflect(Engine::FieldVisitor& v) {
    Skin::Reflect(v);
    OptionalAsset(v, "skinTexture", skinTexture, Engine::Texture::Placeholder());
    // Without its own model the design is worn on the default one.
    OptionalAsset(v, "graphicsObjectOverride", graphicsObjectOverride);
    OptionalAsset(v, "overrideSkirtSkin", overrideSkirtSkin);
    v.Field("useHat", useHat);
}

BILLOW_DATA_ASSET(CharacterDesignSkin);

}  // namespace Game

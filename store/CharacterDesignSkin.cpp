#include "store/CharacterDesignSkin.h"

#include "engine/core/Reflection.h"
#include "engine/io/Settings.h"

namespace Game {

void CharacterDesignSkin::UnlockThisItem() {
    Engine::Settings::SetInt("CharacterDesign_" + tag, 1);
}

bool CharacterDesignSkin::IsItemUnlocked() const {
    return UnlockedUnder("CharacterDesign_" + tag);
}

void CharacterDesignSkin::Reflect(Engine::FieldVisitor& v) {
    Skin::Reflect(v);
    v.Field("skinTexture", skinTexture);
    v.Field("graphicsObjectOverride", graphicsObjectOverride);
    v.Field("overrideSkirtSkin", overrideSkirtSkin);
    v.Field("useHat", useHat);
}

BILLOW_DATA_ASSET(CharacterDesignSkin);

}  // namespace Game

#include "store/SkirtColorSkin.h"

#include "engine/core/Reflection.h"
#include "engine/io/Settings.h"

namespace Game {

void SkirtColorSkin::UnlockThisItem() {
    Engine::Settings::SetInt("SkirtColor_" + tag, 1);
}

bool SkirtColorSkin::IsItemUnlocked() const {
    return UnlockedUnder("SkirtColor_" + tag);
}

void SkirtColorSkin::Reflect(Engine::FieldVisitor& v) {
    Skin::Reflect(v);
    v.Field("color", color);
    v.Field("edgeColor", edgeColor);
    v.Field("baseMap", baseMap);
    v.Field("collectableSkirtOverrideMap", collectableSkirtOverrideMap);
}

BILLOW_DATA_ASSET(SkirtColorSkin);

}  // namespace Game

#include "store/Skin.h"

#include "engine/core/Reflection.h"
#include "engine/io/Settings.h"

namespace Game {

void Skin::Reflect(Engine::FieldVisitor& v) {
    v.Field("tag", tag);
    v.Field("primarySortOrder", primarySortOrder);
    v.Field("storeDisplaySprite", storeDisplaySprite);
    v.Field("rarity", rarity);
    v.Field("defaultPurchaseType", defaultPurchaseType);
}

bool Skin::UnlockedUnder(const std::string& key) const {
    return defaultPurchaseType == PurchaseType::None || Engine::Settings::GetInt(key, 0) == 1;
}

}  // namespace Game

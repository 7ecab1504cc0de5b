/*
 * Keeps the ownership and "new" state that skins of both kinds share. UnlockUnder stores the owned
 * flag and adds the skin to a set held for this run; UnlockedUnder reads the flag back, and
 * MarkSeen takes the skin out of the set. Both keys are built from the type name and the tag, so
 * renaming either one loses what players own.
 */
#include "store/Skin.h"

#include <set>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/Reflection.h"
#include "engine/io/Settings.h"

namespace Game {

namespace {
// Kept for the process (levels reload their scenes; a present taken before a visit to the
// store still shows as new there).
std::set<std::string>& NewSkins() {
    static std::set<std::string> keys;
    return keys;
}
// The type name keeps a skirt and a design with the same tag apart.
std::string NewKey(const Skin& s) {
    return std::string(Skin::TypeName(s.Type())) + ":" + s.tag;
}
}  // namespace

bool Skin::IsNew() const {
    return NewSkins().count(NewKey(*this)) > 0;
}

void Skin::MarkSeen() const {
    NewSkins().erase(NewKey(*this));
}

void Skin::Reflect(Engine::FieldVisitor& v) {
    // Read before the picture, because OptionalAsset reports a failed load under the tag.
    v.Field("tag", tag);
    v.Field("primarySortOrder", primarySortOrder);
    OptionalAsset(v, "storeDisplaySprite", storeDisplaySprite, Engine::Sprite::Placeholder());
    v.Field("rarity", rarity);
    v.Field("defaultPurchaseType", defaultPurchaseType);
}

const char* Skin::RarityName(Rarity rarity) {
    return rarity == Rarity::Spicy ? "Spicy" : "Cool";
}

const char* Skin::TypeName(SkinType type) {
    return type == SkinType::CharacterSkin ? "CharacterDesign" : "SkirtColor";
}

std::string Skin::OwnedKey() const {
    return std::string(TypeName(Type())) + "_" + tag;
}

bool Skin::UnlockedUnder(const std::string& key) const {
    // A skin that starts owned is answered without a settings lookup.
    return defaultPurchaseType == PurchaseType::None || Engine::Settings::GetInt(key, 0) == 1;
}

void Skin::UnlockUnder(const std::string& key) const {
    Engine::Settings::SetInt(key, 1);
    NewSkins().insert(NewKey(*this));
    Engine::EventLog::Write(
        "skin_unlocked",
        {{"kind", TypeName(Type())}, {"tag", tag}, {"rarity", RarityName(rarity)}});
}

void Skin::ReportUnloadable(const std::string& skin, const char* field, const std::string& why) {
    if (Engine::Console::FirstTime("skin:" + skin + ":" + field))
        Engine::Console::LogError("Skin " + skin + ": its " + field +
                                  " could not be loaded, a stand-in is shown (" + why + ")");
}

}  // namespace Game

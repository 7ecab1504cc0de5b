#pragma once
// Something the player can wear: a skirt colour or a character design. Each skin is a data
// asset; its tag names it in stored settings.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/data/DataAsset.h"
#include "engine/render/Sprite.h"

namespace Game {

enum class PurchaseType { None = 0, Coins = 1, Rewarded = 2 };

class Skin : public Engine::DataAsset {
public:
    enum class SkinType { SkirtColor = 0, CharacterSkin = 1 };
    enum class Rarity { Cool = 0, Spicy = 1 };

    std::string tag;
    int primarySortOrder = 0;
    std::shared_ptr<Engine::Sprite> storeDisplaySprite;
    Rarity rarity = Rarity::Cool;
    PurchaseType defaultPurchaseType = PurchaseType::None;

    virtual SkinType Type() const = 0;
    virtual void UnlockThisItem() = 0;
    virtual bool IsItemUnlocked() const = 0;
    virtual Engine::Color ReturnSpriteColor() const = 0;
    virtual std::shared_ptr<Engine::Sprite> ReturnSpriteOverride() const {
        return storeDisplaySprite;
    }

    void Reflect(Engine::FieldVisitor& v) override;

    // Unlocked in this run and not yet shown owned in the store, whose tile marks it new.
    bool IsNew() const;
    void MarkSeen() const;

    // The stored setting that says the skin is owned ("SkirtColor_" or "CharacterDesign_" and
    // the tag).
    std::string OwnedKey() const;

    static const char* RarityName(Rarity rarity);
    static const char* TypeName(SkinType type);

protected:
    // Owned from the start, or the integer under `key` is exactly 1.
    bool UnlockedUnder(const std::string& key) const;
    // Stores 1 under `key` and records the unlock in the event log.
    void UnlockUnder(const std::string& key) const;
    // A picture or model this skin names but cannot load (a missing or broken file) leaves the
    // field empty and is reported once: the skin still shows, with the stand-in its drawer
    // uses, instead of stopping the game over one outfit.
    template <class T>
    void OptionalAsset(Engine::FieldVisitor& v, const char* name, std::shared_ptr<T>& field,
                       std::shared_ptr<T> standIn = nullptr);
    static void ReportUnloadable(const std::string& skin, const char* field,
                                 const std::string& why);
};

}  // namespace Game

#include "engine/core/ContentError.h"
#include "engine/core/Reflection.h"

namespace Game {

template <class T>
void Skin::OptionalAsset(Engine::FieldVisitor& v, const char* name, std::shared_ptr<T>& field,
                         std::shared_ptr<T> standIn) {
    if (!v.IsReading()) {
        v.Field(name, field);
        return;
    }
    try {
        v.Field(name, field);
    } catch (const Engine::ContentError& e) {
        field = std::move(standIn);
        ReportUnloadable(tag.empty() ? this->name() : tag, name, e.what());
    }
}

}  // namespace Game

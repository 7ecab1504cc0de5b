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

protected:
    // Owned from the start, or the integer under `key` is exactly 1.
    bool UnlockedUnder(const std::string& key) const;
};

}  // namespace Game

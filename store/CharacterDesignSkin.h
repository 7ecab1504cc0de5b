#pragma once
// A character design: the body's texture, optionally another model, a hat and a fixed skirt.

#include "engine/data/Prefab.h"
#include "engine/render/Texture.h"
#include "store/Skin.h"
#include "store/SkirtColorSkin.h"

namespace Game {

class CharacterDesignSkin final : public Skin {
public:
    static constexpr const char* kAssetTypeName = "CharacterDesignSkin";

    std::shared_ptr<Engine::Texture> skinTexture;
    std::shared_ptr<Engine::Prefab> graphicsObjectOverride;
    std::shared_ptr<SkirtColorSkin> overrideSkirtSkin;
    bool useHat = false;

    SkinType Type() const override { return SkinType::CharacterSkin; }
    void UnlockThisItem() override;
    bool IsItemUnlocked() const override;
    Engine::Color ReturnSpriteColor() const override { return Engine::Color::White(); }

    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game

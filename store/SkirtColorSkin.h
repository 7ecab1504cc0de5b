/*
 * Adds to a skin the colours and textures of a skirt, and hands the store its main colour as the
 * tint of the tile's picture.
 */
#pragma once
// A skirt colour: the skirt's colour, its edge colour and textures.

#include "engine/render/Texture.h"
#include "store/Skin.h"

namespace Game {

class SkirtColorSkin final : public Skin {
public:
    static constexpr const char* kAssetTypeName = "SkirtColorSkin";

    Engine::Color color = Engine::Color::White();
    Engine::Color edgeColor = Engine::Color::White();
    std::shared_ptr<Engine::Texture> baseMap;
    std::shared_ptr<Engine::Texture> collectableSkirtOverrideMap;

    // SkinManager casts to this class on the strength of this value, so the two must stay matched.
    SkinType Type() const override { return SkinType::SkirtColor; }
    void UnlockThisItem() override;
    bool IsItemUnlocked() const override;
    Engine::Color ReturnSpriteColor() const override { return color; }
    std::shared_ptr<Engine::Texture> ReturnTexture() const { return baseMap; }
    std::shared_ptr<Engine::Texture> ReturnCollectableSkirtTexture() const {
        // Null only when both textures are empty.
        return collectableSkirtOverrideMap ? collectableSkirtOverrideMap : baseMap;
    }
    Engine::Color ReturnEdgeColor() const { return edgeColor; }

    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game

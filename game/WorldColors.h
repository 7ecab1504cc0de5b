/*
 * Holds the look of one world as plain data, with Reflect as the way for a visitor to reach the
 * fields. Colours start white and both shared pointers start null, so a reader must expect a
 * missing prefab or sprite.
 */
#pragma once
// The colours of one world: fog, sky gradient, track sides and buildings.

#include <memory>

#include "engine/core/Math.h"
#include "engine/data/DataAsset.h"
#include "engine/data/Prefab.h"
#include "engine/render/Sprite.h"

namespace Game {

class WorldColors final : public Engine::DataAsset {
public:
    static constexpr const char* kAssetTypeName = "WorldColors";

    std::shared_ptr<Engine::Prefab> worldDesignObject;
    std::shared_ptr<Engine::Sprite> displayNextLevelSprite;
    Engine::Color fogColor = Engine::Color::White();
    Engine::Color skyColorTop = Engine::Color::White();
    Engine::Color skyColorBottom = Engine::Color::White();
    Engine::Color levelSidesColor = Engine::Color::White();
    // White is also the default face colour, so only this flag tells that a replacement is wanted.
    bool replaceBuildingFace = false;
    Engine::Color buildingFaceColor = Engine::Color::White();
    Engine::Color buildingSideColor = Engine::Color::White();
    Engine::Color buildingTopColor = Engine::Color::White();

    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game

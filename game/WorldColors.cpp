/*
 * Hands the fields of the world colour asset to a visitor under string keys and registers the type
 * as a data asset.
 */
#include "game/WorldColors.h"

#include "engine/core/Reflection.h"

namespace Game {

// A field without a line here stays unknown to the visitor.
void WorldColors::Reflect(Engine::FieldVisitor& v) {
    v.Field("worldDesignObject", worldDesignObject);
    v.Field("displayNextLevelSprite", displayNextLevelSprite);
    v.Field("fogColor", fogColor);
    v.Field("skyColorTop", skyColorTop);
    v.Field("skyColorBottom", skyColorBottom);
    v.Field("levelSidesColor", levelSidesColor);
    v.Field("replaceBuildingFace", replaceBuildingFace);
    v.Field("buildingFaceColor", buildingFaceColor);
    v.Field("buildingSideColor", buildingSideColor);
    v.Field("buildingTopColor", buildingTopColor);
}

BILLOW_DATA_ASSET(WorldColors);

}  // namespace Game

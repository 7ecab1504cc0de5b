#pragma once
// Pictures drawn from the content's own data: a badge per world (its sky, ground and
// buildings) for the start screen's strip, and the store's thumbnail of every skin (a skirt
// in its pattern, white so that the store tints it; a girl in a design's dress, hat, fixed
// skirt and extras).

#include <memory>
#include <string>

#include "tools/ui-art/Raster.h"

namespace Game {
class CharacterDesignSkin;
class SkirtColorSkin;
class WorldColors;
}  // namespace Game

namespace UiArt {

class Portraits {
public:
    static void World(Raster& r, const Game::WorldColors& w);
    static void Skirt(Raster& r, const Game::SkirtColorSkin& s);
    static void Design(Raster& r, const Game::CharacterDesignSkin& d);
};

}  // namespace UiArt

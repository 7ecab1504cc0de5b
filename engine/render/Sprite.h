#pragma once
// A rectangle of a texture drawn as a picture (user interface images, inline text icons), and
// atlases of them. An atlas file ("….atlas.json") is JSON beside its image:
//
//     {"texture": "sprites.png",
//      "sprites": [{"name": "coin", "rect": [x, y, w, h], "border": [l, b, r, t]}, ...]}
//
// with rectangles in pixels from the image's top-left corner. Content files name a sprite by
// the path of a sprite file ("….sprite.json"), which picks one from an atlas or frames an
// image of its own:
//
//     {"atlas": "ui/sprites.atlas.json", "name": "coin"}
//     {"texture": "ui/skins/red.png", "rect": [x, y, w, h], "border": [l, b, r, t]}
//
// ("rect" is optional: the whole image). Whatever is missing or broken in these files is
// logged once with its path and drawn as the placeholder checks; nothing stops.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Engine {

class Sprite : public Asset {
public:
    static constexpr const char* kAssetTypeName = "Sprite";

    std::shared_ptr<Texture> texture;
    Rect rect;       // pixels of the texture, from its top-left corner
    Vector4 border;  // nine-slice margins in pixels: left, bottom, right, top
    Vector2 pivot{0.5f, 0.5f};

    // Texture coordinates (0 … 1, v down) of the rectangle's corners.
    Vector2 uvMin() const;
    Vector2 uvMax() const;
    bool isPlaceholder() const { return !texture || texture->isPlaceholder(); }

    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> t);
    // What a missing sprite draws: the placeholder checks.
    static std::shared_ptr<Sprite> Placeholder();
    // Reads a sprite file (see above) at `fullPath`; `path` names it in messages.
    static std::shared_ptr<Sprite> LoadFile(const std::string& path, const std::string& fullPath);
};

class SpriteAtlas : public Asset {
public:
    static constexpr const char* kAssetTypeName = "SpriteAtlas";

    std::shared_ptr<Texture> texture;
    std::vector<std::shared_ptr<Sprite>> sprites;

    // By index (the "<sprite=N>" tag) or name; nullptr when absent.
    std::shared_ptr<Sprite> Get(int index) const;
    std::shared_ptr<Sprite> Find(std::string_view name) const;

    // Loads an atlas file. A missing or malformed file is logged once with its path and gives
    // an atlas whose lookups all fail (texts then draw the placeholder in place of icons).
    static std::shared_ptr<SpriteAtlas> Load(const std::string& path);
    // content/ui/sprites.atlas.json: the game's icons; index 0 is the coin.
    static std::shared_ptr<SpriteAtlas> Default();
    static void SetDefault(std::shared_ptr<SpriteAtlas> atlas);
};

}  // namespace Engine

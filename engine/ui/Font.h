#pragma once
// A TrueType or OpenType font baked into a glyph atlas by FreeType. Glyph metrics are in
// pixels at `kBakedSize`; texts scale them to their font size. A font that cannot be loaded
// (missing, damaged, truncated) is logged once with its path and draws every character as a
// solid box, so missing text is plain to see.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace Engine {

struct Glyph {
    float advance = 0;             // pixels at bakedSize
    Vector2 offsetMin, offsetMax;  // quad relative to the pen on the baseline, y up
    Vector2 uv0, uv1;              // atlas coordinates (v down)
};

class Font : public Asset {
public:
    static constexpr const char* kAssetTypeName = "Font";

    static constexpr float kBakedSize = 48.0f;

    float ascent = 0, descent = 0, lineGap = 0;  // pixels at bakedSize; descent < 0
    std::shared_ptr<Texture> atlas;              // white with the coverage in alpha
    bool isPlaceholder() const { return placeholder_; }

    // The glyph for a code point; the replacement (a box) for one the font lacks.
    const Glyph& GetGlyph(uint32_t codepoint) const;
    bool HasGlyph(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }

    static std::shared_ptr<Font> Load(const std::string& path);
    static std::shared_ptr<Font> FromMemory(const std::vector<uint8_t>& ttf, std::string* error);
    // content/fonts/DejaVuSans.ttf
    static std::shared_ptr<Font> Default();
    static std::shared_ptr<Font> Placeholder();

private:
    std::unordered_map<uint32_t, Glyph> glyphs_;
    Glyph box_;
    bool placeholder_ = false;
};

}  // namespace Engine

#pragma once
// A text label: rich text (colour tags, inline sprites) in a TrueType font, aligned in its
// rectangle, wrapped at word boundaries when it is too wide.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"

namespace Engine {

enum class TextAlignment {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Center = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8
};

// One placed glyph or sprite, in the text's local space (pivot at the origin, y up).
struct TextQuad {
    Vector2 min, max;
    Vector2 uv0, uv1;
    Color color;
    const Texture* texture;
    bool sprite;
};

struct TextLayoutResult {
    std::vector<TextQuad> quads;
    int lineCount = 0;
    float preferredWidth = 0;  // the widest line unwrapped, in canvas units
    float height = 0;          // of all lines
    std::vector<float> lineWidths;
};

class Text final : public Graphic {
public:
    float fontSize = 36;
    TextAlignment alignment = TextAlignment::Center;
    bool richText = true;
    bool enableWordWrapping = true;
    float lineSpacing = 1.0f;                  // multiple of the font's line height
    std::shared_ptr<Font> font;                // the default font when empty
    std::shared_ptr<SpriteAtlas> spriteAsset;  // the default atlas when empty

    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }

    // Lays the text out in its current rectangle. Kept until the text, its rectangle or a
    // setting that shapes it changes, so a label that stays the same costs a comparison.
    const TextLayoutResult& Layout();
    // The unwrapped width of the widest line, for layout groups.
    float preferredWidth();

    void PopulateMesh(UIMeshBuilder& out, float groupAlpha) override;
    void Reflect(FieldVisitor& v) override;

    // Layout without a component (tests, tools).
    static TextLayoutResult LayoutText(const std::vector<TextElement>& elements, const Font& font,
                                       const SpriteAtlas* sprites, float fontSize, Rect rect,
                                       TextAlignment alignment, bool wrap, float lineSpacing);

private:
    struct LayoutKey {
        std::string text;
        Color color;
        Rect rect;
        float fontSize = 0, lineSpacing = 0;
        TextAlignment alignment = TextAlignment::Center;
        bool rich = false, wrap = false;
        const Font* font = nullptr;
        const SpriteAtlas* atlas = nullptr;
        bool operator==(const LayoutKey&) const = default;
    };
    LayoutKey KeyFor(Rect rect, bool wrap) const;
    const TextLayoutResult& Cached(const LayoutKey& key, std::optional<LayoutKey>& slot,
                                   TextLayoutResult& result);

    std::string text_;
    std::optional<LayoutKey> layoutKey_, preferredKey_;
    TextLayoutResult layout_, preferred_;
};

}  // namespace Engine

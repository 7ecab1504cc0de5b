#pragma once
// Whether a text can be drawn with a font, falling back to the engine's default font when it
// has a character the font lacks. A font "has" a character when it draws a glyph for it rather
// than the engine's missing-glyph box.

#include <memory>
#include <string_view>

namespace Engine {
class Font;
}

namespace Talvane::Utility {

class FontUtility {
public:
    // The engine's default font (content/fonts/DejaVuSans.ttf), loaded on first use.
    static std::shared_ptr<Engine::Font> DefaultFont();

    // Tab, line feed, carriage return, delete, no-break space and the right single quotation
    // mark always count as present; a null font has nothing else.
    static bool FontHasCharacter(const Engine::Font* font, char16_t c);

    // `sourceFont`, or DefaultFont() when `text` has a character the font lacks (logged once,
    // at the first such character). Surrogate halves are not checked.
    static std::shared_ptr<Engine::Font> ValidateText(std::shared_ptr<Engine::Font> sourceFont,
                                                      std::u16string_view text);
};

}  // namespace Talvane::Utility

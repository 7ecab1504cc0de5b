/*
 * Decides which font a UTF-16 text is drawn with. ValidateText walks the units and asks
 * FontHasCharacter about each; the first miss is logged and ends the walk with the default font.
 * The local UTF-8 conversion serves that log message.
 */
#include "foundation/utility/FontUtility.h"

#include <string>

#include "engine/ui/Font.h"
#include "foundation/logger/Log.h"

namespace Talvane::Utility {
namespace {
std::string Utf8(std::u16string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            // The extra increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate half
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Lead byte first, then six bits per following byte: U+00E9 becomes C3 A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
}  // namespace

std::shared_ptr<Engine::Font> FontUtility::DefaultFont() {
    return Engine::Font::Default();
}

bool FontUtility::FontHasCharacter(const Engine::Font* font, char16_t c) {
    switch (c) {
        case 9:
        case 10:
        case 13:
        case 127:
        case 160:
        case 8217:
            return true;
        default:
            return font && font->HasGlyph(c);
    }
}

std::shared_ptr<Engine::Font> FontUtility::ValidateText(std::shared_ptr<Engine::Font> sourceFont,
                                                        std::u16string_view text) {
    for (char16_t c : text) {
        // The glyph lookup takes a single unit, and half of a pair is no character by itself, so
        // surrogates pass unchecked.
        if (IsSurrogate(c) || FontHasCharacter(sourceFont.get(), c)) continue;
        Log::WarningFormat("Unsupported character {0} ({1}) in text \"{2}\"",
                           Utf8(std::u16string_view(&c, 1)), static_cast<int>(c), Utf8(text));
        // The default font is returned without being tested against the text.
        return DefaultFont();
    }
    return sourceFont;
}

}  // namespace Talvane::Utility

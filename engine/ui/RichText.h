#pragma once
// The markup texts use: "<color=#RRGGBB>" (or #RRGGBBAA) … "</color>" and inline sprites
// "<sprite=N>" from the text's sprite atlas. <b>, <i>, <u> and <size=…> are accepted and
// dropped (one weight of one font). Anything else that looks like a tag is shown as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

struct TextElement {
    enum class Kind { Char, Sprite, LineBreak } kind = Kind::Char;
    uint32_t codepoint = 0;  // Char
    int sprite = -1;         // Sprite: index into the atlas
    Color color;
};

class RichText {
public:
    // Splits UTF-8 text into characters, sprites and line breaks with their colours.
    // Invalid UTF-8 bytes become U+FFFD; nothing is lost silently.
    static std::vector<TextElement> Parse(std::string_view text, Color baseColor, bool rich = true);
    // The text without markup (what a screen reader or a log would want).
    static std::string StripTags(std::string_view text);
};

}  // namespace Engine

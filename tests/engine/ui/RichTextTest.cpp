/*
 * Checks the path from markup string to drawn quads in two stages. RichText::Parse turns a string
 * into TextElements, and Chars flattens those into a readable string so a whole table of inputs
 * can be compared at once. Text::LayoutText then places parsed elements in a rectangle, and the
 * fixture tests look at its quads, line counts and widths. The last test covers fonts, sprites and
 * atlases that cannot be loaded, which must still give usable objects and be reported once.
 */
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

// Sprites become their number in brackets, line breaks a bar, and anything outside ASCII a
// question mark, so sprite 3 followed by a break and é reads "[3]|?". Colours are lost here and
// need checks of their own.
std::string Chars(const std::vector<TextElement>& els) {
    std::string s;
    for (auto& e : els) {
        if (e.kind == TextElement::Kind::Sprite)
            s += "[" + std::to_string(e.sprite) + "]";
        else if (e.kind == TextElement::Kind::LineBreak)
            s += "|";
        else if (e.codepoint < 128)
            s += char(e.codepoint);
        else
            s += "?";
    }
    return s;
}

struct ParseCase {
    const char* name;
    const char* input;
    const char* shown;
};
// GoogleTest finds this overload by argument lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

// Tags that are understood vanish, while malformed or unknown ones stay as literal text. In
// BadColourShown the opening tag is shown because its colour does not parse, yet its closing tag
// is still dropped.
const ParseCase kCases[] = {
    {"SpriteFirst", "<sprite=0> 250", "[0] 250"},
    {"SpriteLast", "+50 <sprite=0>", "+50 [0]"},
    {"ColourTag", "<color=#FFAD37>NEW</color> skin", "NEW skin"},
    {"ColourWithAlpha", "<color=#FFAD3780>half</color>", "half"},
    {"StyleTagsDropped", "a<b>b</b><i>c</i><size=40>d</size>", "abcd"},
    {"SpriteIndexForm", "<sprite index=3>", "[3]"},
    {"LineBreak", "line\nnext", "line|next"},
    {"LoneAngles", "5 < 6 and 7 > 3", "5 < 6 and 7 > 3"},
    {"UnknownTagShown", "<unknown>tag", "<unknown>tag"},
    {"BadColourShown", "<color=#XYZ>bad</color>", "<color=#XYZ>bad"},
    {"NegativeSpriteShown", "<sprite=-1>", "<sprite=-1>"},
    {"EmptySpriteShown", "<sprite=>", "<sprite=>"},
    {"UnclosedTagShown", "unclosed <color=#FF0000", "unclosed <color=#FF0000"},
    {"Empty", "", ""},
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, ShowsWhatItShould) {
    EXPECT_EQ(Chars(RichText::Parse(GetParam().input, Color::White())), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Markup, RichTextParse, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichText, ColourTagsNestAndClose) {
    // One letter per colour state, so the element index is the letter's position: c at index 2 is
    // inside both tags, and d at 3 is back to the outer red. The close after e has nothing left to
    // close.
    auto els = RichText::Parse("a<color=#FF0000>b<color=#00FF00>c</color>d</color>e</color>f",
                               Color::White());
    ASSERT_EQ(Chars(els), "abcdef");
    EXPECT_EQ(els[0].color, Color::White());
    EXPECT_EQ(els[1].color, Color::Red());
    EXPECT_EQ(els[2].color, Color::Green());
    EXPECT_EQ(els[3].color, Color::Red());
    EXPECT_EQ(els[4].color, Color::White());
    EXPECT_EQ(els[5].color, Color::White()) << "a stray close tag keeps the base colour";
    // A colour tag that is never closed still applies to the text after it. The channels are bytes
    // over 255, so AD is 173 / 255, about 0.678.
    auto orange = RichText::Parse("<color=#FFAD37>N", Color::White());
    EXPECT_NEAR(orange[0].color.r, 1.0f, 1e-3);
    EXPECT_NEAR(orange[0].color.g, 0xAD / 255.0f, 1e-3);
    EXPECT_NEAR(orange[0].color.b, 0x37 / 255.0f, 1e-3);
}

TEST(RichText, Utf8AndBrokenBytes) {
    // Two, three and one bytes come before the final '!'. The lone 0xFF can never occur in valid
    // UTF-8, so it becomes the replacement character U+FFFD and parsing resumes at the very next
    // byte.
    auto els = RichText::Parse("é€\xff!", Color::White());
    ASSERT_EQ(els.size(), 4u);
    EXPECT_EQ(els[0].codepoint, 0xE9u);
    EXPECT_EQ(els[1].codepoint, 0x20ACu);
    EXPECT_EQ(els[2].codepoint, 0xFFFDu);
    EXPECT_EQ(els[3].codepoint, uint32_t('!'));
    // The sprite leaves nothing behind, so the spaces on either side of it end up next to each
    // other.
    EXPECT_EQ(RichText::StripTags("<color=#FFAD37>NEW</color> <sprite=0> é"), "NEW  é");
    // With rich off the tag is plain text: three characters of "<b>" and the x.
    EXPECT_EQ(RichText::Parse("<b>x", Color::White(), /*rich=*/false).size(), 4u);
}

class TextLayoutTest : public UITest::UIFixture {};

TEST_F(TextLayoutTest, InlineSpriteAndGlyphsAreLaidOutOnOneLine) {
    auto font = Font::Default();
    ASSERT_FALSE(font->isPlaceholder()) << "content/fonts/DejaVuSans.ttf is shipped";
    auto atlas = SpriteAtlas::Default();
    ASSERT_NE(atlas->Get(0), nullptr) << "the coin is sprite 0";
    auto els = RichText::Parse("<sprite=0> 250", Color::White());
    auto res = Text::LayoutText(els, *font, atlas.get(), 40, {-200, -50, 400, 100},
                                TextAlignment::Left, true, 1);
    // These two are assertions because the lines below index into quads. The string has five
    // elements, but the space only advances the pen and yields no quad.
    ASSERT_EQ(res.lineCount, 1);
    ASSERT_EQ(res.quads.size(), 4u) << "the coin and three digits";
    EXPECT_TRUE(res.quads[0].sprite);
    EXPECT_EQ(res.quads[0].texture, atlas->texture.get());
    EXPECT_NEAR(res.quads[0].min.x, -200, 2);
    for (size_t i = 1; i < res.quads.size(); ++i) {
        EXPECT_FALSE(res.quads[i].sprite);
        EXPECT_GT(res.quads[i].min.x, res.quads[i - 1].min.x);
    }
}

TEST_F(TextLayoutTest, AlignmentWrapAndPreferredWidth) {
    auto font = Font::Default();
    auto els = RichText::Parse("aaaa bbbb cccc", Color::White());
    // The rectangle is centred on x = 0, so a centred line of width w starts at -w / 2 and a
    // right-aligned one ends at 500. The tolerance of 4 leaves room for the gap between a glyph's
    // quad and its pen position.
    Rect wide{-500, -100, 1000, 200};
    auto one = Text::LayoutText(els, *font, nullptr, 40, wide, TextAlignment::Center, true, 1);
    ASSERT_EQ(one.lineCount, 1);
    float w = one.lineWidths[0];
    EXPECT_NEAR(one.preferredWidth, w, 0.01);
    float left = one.quads.front().min.x;
    EXPECT_NEAR(left, -w / 2, 4) << "centred";

    auto right = Text::LayoutText(els, *font, nullptr, 40, wide, TextAlignment::Right, true, 1);
    EXPECT_NEAR(right.quads.back().max.x, 500, 4);

    // Half the measured line width forces at least one break, while each word, roughly a third of
    // the line, still fits by itself.
    Rect narrow{-100, -100, w * 0.5f, 200};
    auto wrapped =
        Text::LayoutText(els, *font, nullptr, 40, narrow, TextAlignment::TopLeft, true, 1);
    EXPECT_GE(wrapped.lineCount, 2);
    for (float lw : wrapped.lineWidths) EXPECT_LE(lw, narrow.width + 0.5f);
    EXPECT_NEAR(wrapped.preferredWidth, w, 0.01) << "preferred width ignores wrapping";
    auto unwrapped =
        Text::LayoutText(els, *font, nullptr, 40, narrow, TextAlignment::TopLeft, false, 1);
    EXPECT_EQ(unwrapped.lineCount, 1);
}

TEST_F(TextLayoutTest, MissingFontAndSpriteDrawPlaceholdersAndAreReportedOnce) {
    // Loading the same missing path twice must still leave a single line in the log.
    auto bad = Font::Load("/nonexistent/fonts/Missing.ttf");
    auto again = Font::Load("/nonexistent/fonts/Missing.ttf");
    EXPECT_TRUE(bad->isPlaceholder());
    EXPECT_EQ(CountLines("/nonexistent/fonts/Missing.ttf"), 1);
    auto res = Text::LayoutText(RichText::Parse("ab <sprite=7>", Color::Red()), *bad, nullptr, 40,
                                {0, 0, 500, 100}, TextAlignment::Left, true, 1);
    // The four elements are a, b, a space and the sprite, and the space again draws nothing. With
    // a null atlas the sprite falls back to the placeholder texture.
    ASSERT_EQ(res.quads.size(), 3u) << "two boxes and a placeholder icon";
    EXPECT_GT(res.quads[0].max.x - res.quads[0].min.x, 5);
    EXPECT_EQ(res.quads[0].color, Color::Red());
    EXPECT_EQ(res.quads[2].texture, Texture::Placeholder().get());
    // A second layout of the same missing sprite stands in for the next frame. The result is
    // discarded, as only the log count matters.
    Text::LayoutText(RichText::Parse("<sprite=7>", Color::Red()), *bad, nullptr, 40,
                     {0, 0, 500, 100}, TextAlignment::Left, true, 1);
    EXPECT_EQ(CountLines("sprite 7"), 1) << "a missing icon is reported once, not every frame";

    auto atlas = SpriteAtlas::Load("/nonexistent/ui/atlas.json");
    SpriteAtlas::Load("/nonexistent/ui/atlas.json");
    EXPECT_EQ(atlas->Get(0), nullptr);
    EXPECT_EQ(CountLines("/nonexistent/ui/atlas.json"), 1);
}

}  // namespace

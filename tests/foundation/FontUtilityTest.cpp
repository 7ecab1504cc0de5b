/*
 * Checks which font is chosen for a text: ValidateText returns the given font if it can show the
 * text, and otherwise the default font together with a warning. A table of texts runs through it,
 * and FontHasCharacter is then asked directly about the placeholder font and a null font.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/io/Paths.h"
#include "engine/ui/Font.h"
#include "foundation/utility/FontUtility.h"
#include "support/LogCapture.h"

namespace {
using Talvane::Utility::FontUtility;

TEST(FontUtility, ATextTheFontCannotShowFallsBackToTheDefaultFontOnce) {
    // A font object of its own, so that falling back is visible as another object.
    auto font = Engine::Font::Load(Engine::Paths::dataPath() + "/fonts/DejaVuSans.ttf");
    ASSERT_FALSE(font->isPlaceholder());
    auto fallback = FontUtility::DefaultFont();
    ASSERT_NE(font, fallback);
    // A null warning means that none may be logged. The number in the warning is the character
    // code in decimal: 0x4E2D is 20013.
    struct Case {
        const char* name;
        std::u16string text;
        bool falls;
        const char* warning;
    } cases[] = {
        {"Letters", u"Billow, \u00C4rger & Caf\u00E9", false, nullptr},
        {"Empty", u"", false, nullptr},
        {"AlwaysPresentControls", u"a\tb\nc\rd\x7F\u00A0it\u2019s", false, nullptr},
        {"SurrogatesAreNotChecked", u"ok \U0001F600", false, nullptr},
        {"FirstMissingCharacterIsReported", u"ab\u4E2D\u6587", true,
         "Unsupported character \u4E2D (20013) in text \"ab\u4E2D\u6587\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BillowTest::LogCapture warnings;
        EXPECT_EQ(FontUtility::ValidateText(font, c.text), c.falls ? fallback : font);
        if (c.warning) {
            // The whole list is compared, so the second missing character, U+6587, must not add a
            // warning of its own.
            EXPECT_EQ(warnings.OfLevel(Engine::LogLevel::Warning),
                      std::vector<std::string>{c.warning});
        } else {
            EXPECT_TRUE(warnings.OfLevel(Engine::LogLevel::Warning).empty());
        }
    }
    // A font that could not be loaded has none of the characters a font must provide.
    EXPECT_FALSE(FontUtility::FontHasCharacter(Engine::Font::Placeholder().get(), u'a'));
    // A tab counts as present whatever the font holds, even in the placeholder.
    EXPECT_TRUE(FontUtility::FontHasCharacter(Engine::Font::Placeholder().get(), u'\t'));
    EXPECT_FALSE(FontUtility::FontHasCharacter(nullptr, u'a'));
}
}  // namespace

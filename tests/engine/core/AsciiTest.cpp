#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/core/Ascii.h"

using Engine::Ascii;

namespace {

// Header names compared the way HTTP means: ASCII letters fold, every other byte (also those
// of 0x80 and above, which a Latin-1 locale would fold) stays itself.
TEST(Ascii, CaseFoldsOnlyAsciiLettersWhateverTheLocale) {
    std::setlocale(LC_ALL, "");  // whatever the machine has; the answers must not change
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"Content-Type", "content-type", true},
        {"X-Test", "X-TEST", true},
        {"\xC4rger", "\xE4rger", false},  // Latin-1 capital and small A with diaeresis
        {"\xFF", "\xFF", true},
        {"a", "ab", false},
        {"[", "{", false},  // neighbours of the letter ranges
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(Ascii::EqualsIgnoreCase(c.a, c.b), c.equal);
    }
    EXPECT_EQ(Ascii::ToLower("DE_at\x80\xC4"), "de_at\x80\xC4");
    EXPECT_EQ(Ascii::ToUpper("de_AT\x80\xE4"), "DE_AT\x80\xE4");
    EXPECT_FALSE(Ascii::IsAlpha('\xE4'));
    std::setlocale(LC_ALL, "C");
}

}  // namespace

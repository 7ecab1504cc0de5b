#pragma once
// Letter case of display texts by culture (ICU), and right-to-left detection. Texts are 16-bit
// units; a culture is an ICU locale name ("tr-TR", "en_US"); empty means the current culture.

#include <cstdint>
#include <string>
#include <string_view>

namespace Talvane::Utility {

enum class TextCaseFormat : int32_t {
    Raw = 0,
    UpperCase = 1,
    LowerCase = 2,
    SentenceCase = 3,
    TitleCase = 4,
};

class TextUtility {
public:
    // Throws ArgumentOutOfRangeException ("format") for a value outside the enumeration.
    static std::u16string ToCase(std::u16string_view item, TextCaseFormat format,
                                 std::string_view culture = {});
    static std::u16string ToSentenceCase(std::u16string_view item, std::u16string_view delimiter,
                                         std::string_view culture = {});
    static std::u16string ToSentenceCase(std::u16string_view item) {
        return ToSentenceCase(item, u".");
    }
    static std::u16string ToTitleCase(std::u16string_view item, std::string_view culture = {});
    // `rightToLeft` does not change the result: texts are not reordered here.
    static std::u16string GetNonWrappedVisualStringFromBdiString(std::u16string_view text,
                                                                 bool rightToLeft,
                                                                 TextCaseFormat caseFormat,
                                                                 std::string_view culture = {});
    static bool IsAnyCharacterRightToLeft(std::u16string_view text);
    // The code point at `positionInText` (a surrogate pair read as one); false past the end.
    static bool IsCharacterRAndAlCat(std::u16string_view text, size_t positionInText);
    static bool IsRightToLeftCodePoint(char32_t codePoint);
};

}  // namespace Talvane::Utility

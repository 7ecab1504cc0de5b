/*
 * Changes the case of UTF-16 text by culture and tests text for right-to-left characters. ToCase
 * picks the conversion; the sentence and title forms build on the Upper and Lower helpers, which
 * pass through ICU strings and back. The right-to-left tests decode one code point at a time with
 * CodePointAt and look it up in a sorted range table by binary search. No state is kept between
 * calls, though an empty culture name makes the result depend on ICU's default locale.
 */
#include "foundation/utility/TextUtility.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "foundation/exceptions/Exceptions.h"

namespace Talvane::Utility {
namespace {
struct Range {
    char32_t first, last;
};
// Letters of bidirectional class R or AL up to U+10B7F.
constexpr Range kRightToLeft[] = {
    {0x05BE, 0x05BE},   {0x05C0, 0x05C0},   {0x05C3, 0x05C3},   {0x05C6, 0x05C6},
    {0x05D0, 0x05EA},   {0x05F0, 0x05F4},   {0x0608, 0x0608},   {0x060B, 0x060B},
    {0x060D, 0x060D},   {0x061B, 0x061B},   {0x061E, 0x064A},   {0x066D, 0x066F},
    {0x0671, 0x06D5},   {0x06E5, 0x06E6},   {0x06EE, 0x06EF},   {0x06FA, 0x070D},
    {0x0710, 0x0710},   {0x0712, 0x072F},   {0x074D, 0x07A5},   {0x07B1, 0x07B1},
    {0x07C0, 0x07EA},   {0x07F4, 0x07F5},   {0x07FA, 0x07FA},   {0x0800, 0x0815},
    {0x081A, 0x081A},   {0x0824, 0x0824},   {0x0828, 0x0828},   {0x0830, 0x083E},
    {0x0840, 0x0858},   {0x085E, 0x085E},   {0x200F, 0x200F},   {0xFB1D, 0xFB1D},
    {0xFB1F, 0xFB28},   {0xFB2A, 0xFB36},   {0xFB38, 0xFB3C},   {0xFB3E, 0xFB3E},
    {0xFB40, 0xFB41},   {0xFB43, 0xFB44},   {0xFB46, 0xFBC1},   {0xFBD3, 0xFD3D},
    {0xFD50, 0xFD8F},   {0xFD92, 0xFDC7},   {0xFDF0, 0xFDFC},   {0xFE70, 0xFE74},
    {0xFE76, 0xFEFC},   {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835},
    {0x10837, 0x10838}, {0x1083C, 0x1083C}, {0x1083F, 0x10855}, {0x10857, 0x1085F},
    {0x10900, 0x1091B}, {0x10920, 0x10939}, {0x1093F, 0x1093F}, {0x10A00, 0x10A00},
    {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A33}, {0x10A40, 0x10A47},
    {0x10A50, 0x10A58}, {0x10A60, 0x10A7F}, {0x10B00, 0x10B35}, {0x10B40, 0x10B55},
    {0x10B58, 0x10B72}, {0x10B78, 0x10B7F},
};
// The binary search in IsRightToLeftCodePoint needs ranges in ascending order without overlap; a
// misplaced entry stops the build here.
static_assert(std::is_sorted(std::begin(kRightToLeft), std::end(kRightToLeft),
                             [](const Range& a, const Range& b) { return a.last < b.first; }));

// An empty name means ICU's default locale. Otherwise hyphens become underscores, so "tr-TR" is
// passed as "tr_TR".
icu::Locale LocaleOf(std::string_view culture) {
    if (culture.empty()) return icu::Locale::getDefault();
    std::string id(culture);
    std::replace(id.begin(), id.end(), '-', '_');
    return icu::Locale(id.c_str());
}

icu::UnicodeString ToIcu(std::u16string_view s) {
    return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

std::u16string FromIcu(const icu::UnicodeString& s) {
    // The length is passed explicitly because getBuffer does not promise a terminating zero.
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The result may be longer than the input: "ß" becomes "SS".
std::u16string Upper(std::u16string_view s, const icu::Locale& locale) {
    icu::UnicodeString u = ToIcu(s);
    u.toUpper(locale);
    return FromIcu(u);
}

std::u16string Lower(std::u16string_view s, const icu::Locale& locale) {
    icu::UnicodeString u = ToIcu(s);
    u.toLower(locale);
    return FromIcu(u);
}

// Code point at `i` and its length in units; a lone surrogate stands for itself.
char32_t CodePointAt(std::u16string_view s, size_t i, size_t* length) {
    char16_t unit = s[i];
    if (U16_IS_LEAD(unit) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
        *length = 2;
        return U16_GET_SUPPLEMENTARY(unit, s[i + 1]);
    }
    *length = 1;
    return unit;
}

bool IsWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Testing single units is enough, since Unicode has no white space outside the 16-bit range. Text
// made of nothing but white space gives an empty view.
std::u16string_view TrimWhiteSpace(std::u16string_view s) {
    size_t begin = 0;
    while (begin < s.size() && IsWhiteSpace(s[begin])) ++begin;
    size_t end = s.size();
    while (end > begin && IsWhiteSpace(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

std::string Utf8(std::u16string_view s) {
    std::string out;
    ToIcu(s).toUTF8String(out);
    return out;
}
}  // namespace

std::u16string TextUtility::ToCase(std::u16string_view item, TextCaseFormat format,
                                   std::string_view culture) {
    switch (format) {
        case TextCaseFormat::Raw:
            return std::u16string(item);
        case TextCaseFormat::UpperCase:
            return Upper(item, LocaleOf(culture));
        case TextCaseFormat::LowerCase:
            return Lower(item, LocaleOf(culture));
        case TextCaseFormat::SentenceCase:
            return ToSentenceCase(item, u".", culture);
        case TextCaseFormat::TitleCase:
            return ToTitleCase(item, culture);
    }
    // Reached when the format holds a value outside the enumeration, such as one cast from an
    // integer.
    throw ArgumentOutOfRangeException("format", "Unsupported TextCaseFormat");
}

std::u16string TextUtility::ToTitleCase(std::u16string_view item, std::string_view culture) {
    // Everything is lowered first because U_TITLECASE_NO_LOWERCASE leaves the rest of each word as
    // it is: "hELLO wORLD" becomes "hello world", then "Hello World".
    icu::UnicodeString u = ToIcu(Lower(item, LocaleOf(culture)));
    // Word boundaries and title-case letters come from the current culture.
    u.toTitle(nullptr, icu::Locale::getDefault(), U_TITLECASE_NO_LOWERCASE);
    return FromIcu(u);
}

// Trims the text, splits it at the delimiter, then raises the first visible character of each
// piece and lowers what follows. With "." the text " hello wORLD. bYE. " splits into "hello
// wORLD", " bYE" and an empty piece, and comes out as "Hello world. Bye."
std::u16string TextUtility::ToSentenceCase(std::u16string_view item, std::u16string_view delimiter,
                                           std::string_view culture) {
    if (item.empty()) return std::u16string(item);
    std::u16string_view text = TrimWhiteSpace(item);
    // An empty delimiter must leave here: find would match it at the same position for ever and
    // the split loop would not end.
    if (text.empty() || delimiter.empty()) return std::u16string(text);
    icu::Locale locale = LocaleOf(culture);
    bool endsWithDelimiter =
        text.size() >= delimiter.size() && text.substr(text.size() - delimiter.size()) == delimiter;
    // The pieces are views into the caller's text, so nothing is copied until the output is built.
    std::vector<std::u16string_view> pieces;
    for (size_t start = 0;;) {
        size_t at = text.find(delimiter, start);
        if (at == std::u16string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + delimiter.size();
    }
    size_t count = pieces.size();
    if (endsWithDelimiter) --count;  // the empty piece after the final delimiter
    std::u16string out;
    for (size_t i = 0; i < count; ++i) {
        std::u16string_view piece = pieces[i];
        size_t first = 0;
        size_t length = 1;
        while (first < piece.size()) {
            // Steps by whole code points, so that a surrogate pair at the start of a sentence
            // reaches Upper in one part.
            char32_t c = CodePointAt(piece, first, &length);
            if (!IsWhiteSpace(c)) break;
            first += length;
        }
        if (first < piece.size()) {
            // White space before the first character is kept as written. A piece with nothing else
            // adds no text of its own, but its delimiter is still written below.
            out += piece.substr(0, first);
            out += Upper(piece.substr(first, length), locale);
            out += Lower(piece.substr(first + length), locale);
        }
        // The last piece gets a delimiter only if the trimmed text ended with one.
        if (endsWithDelimiter || i + 1 < count) out += delimiter;
    }
    return out;
}

// The unnamed flag has no effect; the text stays in its given order and just its case changes.
std::u16string TextUtility::GetNonWrappedVisualStringFromBdiString(std::u16string_view text, bool,
                                                                   TextCaseFormat caseFormat,
                                                                   std::string_view culture) {
    return ToCase(text, caseFormat, culture);
}

bool TextUtility::IsRightToLeftCodePoint(char32_t c) {
    // Finds the first range whose end is not below the code point, then checks its start. U+05D5
    // lands on 05D0-05EA and matches; U+05BF lands on 05C0, which starts after it, so the answer
    // is false.
    auto it = std::lower_bound(std::begin(kRightToLeft), std::end(kRightToLeft), c,
                               [](const Range& r, char32_t v) { return r.last < v; });
    return it != std::end(kRightToLeft) && it->first <= c;
}

bool TextUtility::IsAnyCharacterRightToLeft(std::u16string_view text) {
    if (text.empty()) return false;
    try {
        for (size_t i = 0; i < text.size();) {
            size_t length = 1;
            if (IsRightToLeftCodePoint(CodePointAt(text, i, &length))) return true;
            i += length;
        }
        return false;
    } catch (const std::exception& inner) {
        // Dumps the raw units in hexadecimal, so that malformed text stays readable in the message
        // even where the UTF-8 form cannot show it.
        std::string dump;
        for (char16_t unit : text) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(unit));
            if (!dump.empty()) dump += ' ';
            dump += hex;
        }
        throw std::runtime_error("Exception in Right-To-Left text validation.\nOriginal string:\n" +
                                 Utf8(text) + "\nHex string dump:\n" + dump +
                                 "\nInner exception:\n" + inner.what());
    }
}

bool TextUtility::IsCharacterRAndAlCat(std::u16string_view text, size_t positionInText) {
    // The position counts UTF-16 units, not characters. On the first half of a pair the whole code
    // point is tested; on the second half that unit stands alone and matches no range.
    if (text.empty() || positionInText >= text.size()) return false;
    size_t length = 1;
    return IsRightToLeftCodePoint(CodePointAt(text, positionInText, &length));
}

}  // namespace Talvane::Utility

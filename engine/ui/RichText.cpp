/*
 * Turns marked-up UTF-8 text into a flat list of characters, line breaks and sprites, each with
 * its colour already resolved. Parse walks the bytes once, asks ReadTag about each '<', and keeps
 * open colours on a stack. Anything that is not a recognised tag is shown as plain text. StripTags
 * runs the same parser and encodes the characters back to UTF-8.
 */
#include "engine/ui/RichText.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace Engine {
namespace {

// Moves i forward by at least one byte whatever the input, which is what lets the loop in Parse
// end. Malformed or cut-off sequences give U+FFFD.
uint32_t DecodeUtf8(std::string_view s, size_t& i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int len = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits: for a length of 3 the mask is 0x7F >> 3 = 0x0F.
    uint32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded on its
            // own next.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    i += len;
    return cp;
}

bool ParseInt(std::string_view v, int& out) {
    if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2)
        v = v.substr(1, v.size() - 2);
    if (v.empty()) return false;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be a number, so "3x" fails, and from_chars accepts a minus sign, hence
    // the test for negatives. The output may have been changed even when this returns false.
    return ec == std::errc() && p == v.data() + v.size() && out >= 0;
}

bool NamedColor(std::string_view name, Color& out) {
    static const std::pair<const char*, Color> names[] = {
        {"white", Color::White()},   {"black", Color::Black()},
        {"red", Color::Red()},       {"green", Color::Green()},
        {"blue", Color::Blue()},     {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.5f, 0, 1}}, {"purple", {0.63f, 0.13f, 0.94f, 1}}};
    for (auto& [n, c] : names)
        if (name == n) return out = c, true;
    return false;
}

enum class Tag { None, ColorOpen, ColorClose, Sprite, Dropped };

// Reads a tag at s[i] == '<'; on success sets `end` past '>' and the tag's data.
Tag ReadTag(std::string_view s, size_t i, size_t& end, Color& color, int& sprite) {
    size_t close = s.find('>', i + 1);
    if (close == std::string_view::npos) return Tag::None;
    std::string_view body = s.substr(i + 1, close - i - 1);
    // Another '<' inside means this one is plain text: in "a < b <i>" the first is shown and the
    // second still opens a tag.
    if (body.empty() || body.find('<') != std::string_view::npos) return Tag::None;
    end = close + 1;
    auto value = [&](std::string_view prefix) -> std::optional<std::string_view> {
        if (body.substr(0, prefix.size()) != prefix) return std::nullopt;
        return body.substr(prefix.size());
    };
    if (auto v = value("color=")) {
        std::string_view c = *v;
        if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
        // TryParseHtml takes a C string and a view isn't null-terminated, so the value is copied.
        // Colour names are tried only if it fails.
        std::string text(c);
        if (Color::TryParseHtml(text.c_str(), color) || NamedColor(c, color)) return Tag::ColorOpen;
        return Tag::None;
    }
    if (body == "/color") return Tag::ColorClose;
    // A bad index makes the tag plain text, so the mistake shows up on screen.
    if (auto v = value("sprite=")) return ParseInt(*v, sprite) ? Tag::Sprite : Tag::None;
    if (auto v = value("sprite index=")) return ParseInt(*v, sprite) ? Tag::Sprite : Tag::None;
    static const char* dropped[] = {"b", "/b", "i", "/i", "u", "/u", "/size"};
    for (const char* d : dropped)
        if (body == d) return Tag::Dropped;
    // The value of a size tag isn't checked, since it is thrown away.
    if (value("size=")) return Tag::Dropped;
    return Tag::None;
}

}  // namespace

std::vector<TextElement> RichText::Parse(std::string_view s, Color base, bool rich) {
    std::vector<TextElement> out;
    // The base colour stays at the bottom, so back() is valid throughout.
    std::vector<Color> stack{base};
    size_t i = 0;
    while (i < s.size()) {
        if (rich && s[i] == '<') {
            size_t end = 0;
            Color c;
            int sprite = -1;
            switch (ReadTag(s, i, end, c, sprite)) {
                case Tag::ColorOpen:
                    stack.push_back(c);
                    i = end;
                    continue;
                case Tag::ColorClose:
                    // A closing tag with no matching opening one is swallowed without removing the
                    // base colour.
                    if (stack.size() > 1) stack.pop_back();
                    i = end;
                    continue;
                case Tag::Sprite:
                    out.push_back({TextElement::Kind::Sprite, 0, sprite, stack.back()});
                    i = end;
                    continue;
                case Tag::Dropped:
                    i = end;
                    continue;
                case Tag::None:
                    // This break leaves only the switch, so the '<' goes on to be decoded as a
                    // character; the cases above continue the outer loop instead.
                    break;
            }
        }
        if (s[i] == '\n') {
            out.push_back({TextElement::Kind::LineBreak, '\n', -1, stack.back()});
            ++i;
            continue;
        }
        // Carriage returns are dropped, so a Windows line ending gives a single break.
        if (s[i] == '\r') {
            ++i;
            continue;
        }
        uint32_t cp = DecodeUtf8(s, i);
        out.push_back({TextElement::Kind::Char, cp, -1, stack.back()});
    }
    return out;
}

// Sprites leave nothing behind, and bytes that were malformed come out as an encoded U+FFFD.
std::string RichText::StripTags(std::string_view s) {
    std::string out;
    for (const TextElement& e : Parse(s, Color::White())) {
        if (e.kind == TextElement::Kind::LineBreak) {
            out += '\n';
        } else if (e.kind == TextElement::Kind::Char) {
            uint32_t c = e.codepoint;
            if (c < 0x80) {
                out += char(c);
            } else if (c < 0x800) {
                out += char(0xC0 | (c >> 6));
                out += char(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                // Three-byte form, six bits in each trailing byte: U+20AC becomes E2 82 AC.
                out += char(0xE0 | (c >> 12));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            } else {
                out += char(0xF0 | (c >> 18));
                out += char(0x80 | ((c >> 12) & 0x3F));
                out += char(0x80 | ((c >> 6) & 0x3F));
                out += char(0x80 | (c & 0x3F));
            }
        }
    }
    return out;
}

}  // namespace Engine

/*
 * Turns a string into positioned quads for glyphs and inline sprites. Layout and preferredWidth
 * fill in a default font and atlas, then go through Cached, which parses and lays out again only
 * when the key of inputs has changed. LayoutText does the work in two passes, first breaking the
 * elements into lines and then, once the block's height is known, placing them. PopulateMesh draws
 * the cached quads, applying tint and group alpha last.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

BILLOW_COMPONENT(Text);

namespace {
// Points into the caller's element vector, which must outlive the layout call. The advance is
// stored so that wrapping and placing use the same width.
struct Item {
    const TextElement* e;
    float advance;
};

// Once per atlas and index, so a text redrawn every frame does not flood the console.
void ReportMissingSprite(const SpriteAtlas* atlas, int index) {
    std::string where = atlas ? atlas->path() : std::string("(no sprite atlas)");
    if (!Console::FirstTime("inline sprite:" + where + "#" + std::to_string(index))) return;
    Console::LogWarning("Text names sprite " + std::to_string(index) + " which " + where +
                        " does not have; drawing the placeholder");
}

bool IsSpace(const TextElement& e) {
    return e.kind == TextElement::Kind::Char && (e.codepoint == ' ' || e.codepoint == '\t');
}
}  // namespace

TextLayoutResult Text::LayoutText(const std::vector<TextElement>& elements, const Font& font,
                                  const SpriteAtlas* sprites, float fontSize, Rect rect,
                                  TextAlignment alignment, bool wrap, float lineSpacing) {
    TextLayoutResult res;
    // Font metrics are for the baked size; s brings them to fontSize.
    const float s = fontSize / Font::kBakedSize;
    const float ascent = font.ascent * s, descent = font.descent * s;
    const float lineHeight = (font.ascent - font.descent + font.lineGap) * s * lineSpacing;
    // Inline sprites sit on the baseline and are as tall as the ascent plus a little descent.
    const float spriteH = (font.ascent - font.descent * 0.5f) * s;

    auto advanceOf = [&](const TextElement& e) -> float {
        if (e.kind == TextElement::Kind::Sprite) {
            auto sp = sprites ? sprites->Get(e.sprite) : nullptr;
            float aspect = sp && sp->rect.height > 0 ? sp->rect.width / sp->rect.height : 1.0f;
            // The extra 5% is side spacing, split evenly when the sprite is placed: at fontSize
            // 40, one unit on each side.
            return spriteH * aspect + fontSize * 0.05f;
        }
        if (e.kind == TextElement::Kind::LineBreak) return 0;
        return font.GetGlyph(e.codepoint).advance * s;
    };

    // Break into lines: explicit breaks, then word wrap at spaces when a line overflows.
    std::vector<std::vector<Item>> lines(1);
    // Widths between explicit breaks only, so wrapping does not affect preferredWidth.
    float unwrappedWidest = 0, unwrapped = 0;
    for (const TextElement& e : elements) {
        if (e.kind == TextElement::Kind::LineBreak) {
            lines.emplace_back();
            unwrapped = 0;
            continue;
        }
        float adv = advanceOf(e);
        unwrapped += adv;
        unwrappedWidest = std::max(unwrappedWidest, unwrapped);
        lines.back().push_back({&e, adv});
        if (!wrap || rect.width <= 0) continue;
        float width = 0;
        for (auto& it : lines.back()) width += it.advance;
        // The small tolerance absorbs rounding in the sum. A lone element stays even if too wide,
        // as moving it would only leave an empty line behind.
        if (width <= rect.width + 0.01f || lines.back().size() < 2) continue;
        // Overflow: move the last word to a new line (or split a word that alone is too long).
        auto& cur = lines.back();
        // cut ends just past the last space. When the d of "ab cd" overflows, cut is 3: "cd" moves
        // down and "ab " is trimmed to "ab".
        size_t cut = cur.size();
        while (cut > 0 && !IsSpace(*cur[cut - 1].e)) --cut;
        std::vector<Item> next;
        // No space in the line, so only the element that overflowed moves.
        if (cut == 0) {
            next.push_back(cur.back());
            cur.pop_back();
        } else {
            next.assign(cur.begin() + cut, cur.end());
            cur.resize(cut);
            while (!cur.empty() && IsSpace(*cur.back().e)) cur.pop_back();
        }
        // cur refers into lines and may dangle after this push.
        lines.push_back(std::move(next));
    }
    res.preferredWidth = unwrappedWidest;
    res.lineCount = int(lines.size());
    // The last line adds only its glyph height, without gap or spacing: three lines with
    // lineHeight 40 and ascent - descent 36 make 116.
    res.height = lineHeight * (lines.size() - 1) + (ascent - descent);

    float top;
    // Relies on the order of TextAlignment, three per row: Right is 5, so v = 1 (middle) and h = 2
    // (right).
    int v = int(alignment) / 3, h = int(alignment) % 3;
    // top is the upper edge of the text block, with y up. In a rectangle from 0 to 100, a block 40
    // high gets top 70 when centred and so covers 30 to 70.
    if (v == 0)
        top = rect.y + rect.height;
    else if (v == 1)
        top = rect.y + (rect.height + res.height) * 0.5f;
    else
        top = rect.y + res.height;

    for (size_t li = 0; li < lines.size(); ++li) {
        float width = 0;
        for (auto& it : lines[li]) width += it.advance;
        // Trailing spaces do not count for alignment.
        for (size_t k = lines[li].size(); k > 0 && IsSpace(*lines[li][k - 1].e); --k)
            width -= lines[li][k - 1].advance;
        res.lineWidths.push_back(width);
        float x = h == 0   ? rect.x
                  : h == 1 ? rect.x + (rect.width - width) * 0.5f
                           : rect.x + rect.width - width;
        float baseline = top - ascent - lineHeight * li;
        for (const Item& it : lines[li]) {
            const TextElement& e = *it.e;
            if (e.kind == TextElement::Kind::Sprite) {
                auto sp = sprites ? sprites->Get(e.sprite) : nullptr;
                if (!sp) {
                    ReportMissingSprite(sprites, e.sprite);
                    sp = Sprite::Placeholder();
                }
                float w = it.advance - fontSize * 0.05f;
                // Starting half the descent from the baseline, with height spriteH, puts the
                // sprite's top exactly at the ascent.
                Vector2 mn{x + fontSize * 0.025f, baseline + descent * 0.5f};
                // Sprites keep their own colours; only the alpha of the text applies.
                res.quads.push_back({mn,
                                     {mn.x + w, mn.y + spriteH},
                                     {sp->uvMin().x, sp->uvMax().y},
                                     {sp->uvMax().x, sp->uvMin().y},
                                     Color(1, 1, 1, e.color.a),
                                     sp->texture.get(),
                                     true});
            } else if (!IsSpace(e)) {
                const Glyph& g = font.GetGlyph(e.codepoint);
                // Glyphs without area give no quad but still advance x below.
                if (g.offsetMax.x > g.offsetMin.x && g.offsetMax.y > g.offsetMin.y)
                    res.quads.push_back({{x + g.offsetMin.x * s, baseline + g.offsetMin.y * s},
                                         {x + g.offsetMax.x * s, baseline + g.offsetMax.y * s},
                                         {g.uv0.x, g.uv1.y},
                                         {g.uv1.x, g.uv0.y},
                                         e.color,
                                         font.atlas.get(),
                                         false});
            }
            x += it.advance;
        }
    }
    return res;
}

Text::LayoutKey Text::KeyFor(Rect rect, bool wrap) const {
    // Every input that shapes the quads has to be in the key, or a change to it would leave the
    // old layout on screen. Font and atlas are compared by address, so a change inside the same
    // object goes unnoticed.
    return {text_,     color,    rect, fontSize,   lineSpacing,
            alignment, richText, wrap, font.get(), spriteAsset.get()};
}

const TextLayoutResult& Text::Cached(const LayoutKey& key, std::optional<LayoutKey>& slot,
                                     TextLayoutResult& result) {
    if (slot && *slot == key) return result;
    // font is dereferenced below, so callers set the default first. The returned reference is to
    // the slot's stored result, which the next call with another key overwrites.
    auto elements = RichText::Parse(text_, color, richText);
    result = LayoutText(elements, *font, spriteAsset.get(), fontSize, key.rect, alignment, key.wrap,
                        lineSpacing);
    slot = key;
    return result;
}

const TextLayoutResult& Text::Layout() {
    if (!font) font = Font::Default();
    if (!spriteAsset) spriteAsset = SpriteAtlas::Default();
    const RectTransform* rt = rectTransform();
    // Separate slots for this and preferredWidth keep their differing keys from evicting each
    // other.
    return Cached(KeyFor(rt ? rt->rect() : Rect{}, enableWordWrapping), layoutKey_, layout_);
}

float Text::preferredWidth() {
    if (!font) font = Font::Default();
    if (!spriteAsset) spriteAsset = SpriteAtlas::Default();
    // The empty rectangle and wrap off keep this key the same when the label is resized.
    return Cached(KeyFor({}, false), preferredKey_, preferred_).preferredWidth;
}

void Text::PopulateMesh(UIMeshBuilder& out, float groupAlpha) {
    if (text_.empty()) return;
    const TextLayoutResult& res = Layout();
    const RectTransform* rt = rectTransform();
    for (const TextQuad& q : res.quads) {
        // tint is applied here and is not in the key, so a fade or a state change reuses the
        // layout. The text's own colour is already in the quads.
        Color c = q.color * tint;
        c.a *= groupAlpha;
        out.AddQuad(rt, q.min, q.max, q.uv0, q.uv1, c, q.texture);
    }
}

void Text::Reflect(FieldVisitor& v) {
    // The caches need no reset when fields are loaded, as new values give a different key.
    Graphic::Reflect(v);
    v.Field("text", text_);
    v.Field("fontSize", fontSize);
    v.Field("alignment", alignment);
    v.Field("richText", richText);
    v.Field("enableWordWrapping", enableWordWrapping);
    v.Field("lineSpacing", lineSpacing);
    v.Field("font", font);
    v.Field("spriteAsset", spriteAsset);
}

}  // namespace Engine

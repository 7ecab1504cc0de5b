#include "engine/ui/Font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "engine/core/Console.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"

namespace Engine {
namespace {
// Fonts by content path ("fonts/DejaVuSans.ttf") for texts in content files.
const AssetLoaderRegistrar kFontLoader{"Font", ".ttf",
                                       [](const AssetSource& src) -> std::shared_ptr<Asset> {
                                           auto font = Font::Load(src.fullPath);
                                           font->SetPath(src.path);
                                           return font;
                                       },
                                       AssetDatabase::WhenMissing::CallLoader};

// Printable ASCII, Latin-1 and a few signs the game's texts use (€, •, …, ×).
const std::pair<uint32_t, uint32_t> kRanges[] = {
    {32, 127}, {160, 256}, {0x2022, 0x2027}, {0x20AC, 0x20AD}, {0x00D7, 0x00D8}};

// A solid white corner of the atlas the box glyph samples, so boxes draw in the text colour.
void AddBox(std::shared_ptr<Texture>& atlas, Glyph& box, float size, int x, int y) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) atlas->SetPixel(x + i, y + j, Color::White());
    float w = float(atlas->width()), h = float(atlas->height());
    box.uv0 = {(x + 1) / w, (y + 1) / h};
    box.uv1 = {(x + 3) / w, (y + 3) / h};
    atlas->whiteTexel = Vector2{(x + 2) / w, (y + 2) / h};
    box.advance = size * 0.6f;
    box.offsetMin = {size * 0.08f, 0};
    box.offsetMax = {size * 0.52f, size * 0.7f};
}
}  // namespace

const Glyph& Font::GetGlyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    return it == glyphs_.end() ? box_ : it->second;
}

std::shared_ptr<Font> Font::FromMemory(const std::vector<uint8_t>& ttf, std::string* error) {
    stbtt_fontinfo info;
    if (ttf.size() < 12 ||
        !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        if (error) *error = "not a TrueType font";
        return nullptr;
    }
    const int W = 1024, H = 1024;
    std::vector<uint8_t> coverage(size_t(W) * H);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, coverage.data(), W, H, 0, 1, nullptr)) {
        if (error) *error = "cannot pack glyphs";
        return nullptr;
    }
    stbtt_PackSetOversampling(&pc, 2, 2);
    auto font = std::make_shared<Font>();
    struct Range {
        uint32_t first;
        std::vector<stbtt_packedchar> chars;
    };
    std::vector<Range> packed;
    for (auto [lo, hi] : kRanges) {
        Range r{lo, std::vector<stbtt_packedchar>(hi - lo)};
        if (!stbtt_PackFontRange(&pc, ttf.data(), 0, kBakedSize, int(lo), int(hi - lo),
                                 r.chars.data())) {
            // Glyphs that did not fit stay out; the rest of the range is still usable.
        }
        packed.push_back(std::move(r));
    }
    stbtt_PackEnd(&pc);

    float scale = stbtt_ScaleForPixelHeight(&info, kBakedSize);
    int asc, desc, gap;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    font->ascent = asc * scale;
    font->descent = desc * scale;
    font->lineGap = gap * scale;

    font->atlas = std::make_shared<Texture>(W, H, Color(1, 1, 1, 0));
    auto& px = font->atlas->MutablePixels();
    for (size_t i = 0; i < coverage.size(); ++i) px[i * 4 + 3] = coverage[i];
    font->atlas->wrapMode = TextureWrapMode::Clamp;

    for (const Range& r : packed)
        for (size_t i = 0; i < r.chars.size(); ++i) {
            const stbtt_packedchar& c = r.chars[i];
            uint32_t cp = r.first + uint32_t(i);
            if (c.x1 <= c.x0 && c.xadvance == 0) continue;
            if (stbtt_FindGlyphIndex(&info, int(cp)) == 0) continue;
            Glyph g;
            g.advance = c.xadvance;
            // stb gives y down from the baseline; ours is y up.
            g.offsetMin = {c.xoff, -c.yoff2};
            g.offsetMax = {c.xoff2, -c.yoff};
            g.uv0 = {c.x0 / float(W), c.y0 / float(H)};
            g.uv1 = {c.x1 / float(W), c.y1 / float(H)};
            font->glyphs_[cp] = g;
        }
    AddBox(font->atlas, font->box_, kBakedSize, W - 4, H - 4);
    return font;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string why = "file not found";
    if (in) {
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (auto f = FromMemory(bytes, &why)) {
            f->SetPath(path);
            return f;
        }
    }
    if (Console::FirstTime("font:" + path))
        Console::LogError("Font could not be loaded: " + path + " (" + why + ")");
    auto p = std::make_shared<Font>(*Placeholder());
    p->SetPath(path);
    return p;
}

std::shared_ptr<Font> Font::Placeholder() {
    static const std::shared_ptr<Font> font = [] {
        auto f = std::make_shared<Font>();
        f->placeholder_ = true;
        f->ascent = kBakedSize * 0.8f;
        f->descent = -kBakedSize * 0.2f;
        f->atlas = std::make_shared<Texture>(8, 8, Color::Clear());
        AddBox(f->atlas, f->box_, kBakedSize, 4, 4);
        return f;
    }();
    return font;
}

std::shared_ptr<Font> Font::Default() {
    static std::mutex m;
    static std::shared_ptr<Font> font;
    std::lock_guard lock(m);
    if (!font) font = Load(Paths::dataPath() + "/fonts/DejaVuSans.ttf");
    return font;
}

}  // namespace Engine

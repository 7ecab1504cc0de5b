#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

constexpr float kOversample = 2.0f;

std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(v));
    return buf;
}

// FreeType's own texts for its error codes (Debian's build leaves FT_Error_String empty), made
// from its error list the way its documentation shows.
std::string FreeTypeError(FT_Error e) {
    switch (e) {
#undef FTERRORS_H_
#define FT_ERROR_START_LIST
#define FT_ERRORDEF(name, value, text) \
    case value:                        \
        return text;
#define FT_ERROR_END_LIST
#include FT_ERRORS_H
    }
    return "FreeType error " + std::to_string(int(e));
}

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
    auto fail = [error](std::string why) -> std::shared_ptr<Font> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // A library of its own per font: nothing is shared between threads, and everything is
    // baked before this returns, so no FreeType state outlives the call.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return fail("FreeType could not start");
    struct Release {
        FT_Library library;
        FT_Face face = nullptr;
        ~Release() {
            if (face) FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
    } release{library};
    if (ttf.empty()) return fail("not a font (empty file)");
    if (FT_Error e = FT_New_Memory_Face(library, ttf.data(), FT_Long(ttf.size()), 0, &release.face))
        return fail("not a font (" + FreeTypeError(e) + ")");
    FT_Face face = release.face;
    // FreeType drops the tables of a file cut short (or pointing outside itself) and goes on
    // with the rest: a font that lost tables is damaged, whether or not the lost ones matter.
    const bool sfnt = ttf.size() >= 6 && (std::memcmp(ttf.data(), "\0\1\0\0", 4) == 0 ||
                                          std::memcmp(ttf.data(), "OTTO", 4) == 0 ||
                                          std::memcmp(ttf.data(), "true", 4) == 0);
    if (sfnt && FT_IS_SFNT(face)) {
        FT_ULong kept = 0;
        FT_Sfnt_Table_Info(face, 0, nullptr, &kept);
        const FT_ULong declared = FT_ULong(ttf[4]) << 8 | ttf[5];
        if (kept < declared)
            return fail("damaged font (" + std::to_string(declared - kept) + " of " +
                        std::to_string(declared) + " tables lie outside the file)");
    }
    const int unitsTall = int(face->ascender) - int(face->descender);
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || unitsTall <= 0)
        return fail("not a scalable font");
    // Glyphs are drawn at kOversample times the baked size, so that large texts stay sharp;
    // the cell (ascender to descender) is kBakedSize tall.
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_CELL;
    request.height = FT_Long(kBakedSize * kOversample * 64);
    if (FT_Error e = FT_Request_Size(face, &request))
        return fail("cannot size the font (" + FreeTypeError(e) + ")");

    auto font = std::make_shared<Font>();
    const float scale = kBakedSize / float(unitsTall);
    font->ascent = float(face->ascender) * scale;
    font->descent = float(face->descender) * scale;
    font->lineGap = std::max(0.0f, float(int(face->height) - unitsTall) * scale);

    const int W = 1024, H = 1024;
    std::vector<uint8_t> coverage(size_t(W) * H);
    int penX = 1, penY = 1, rowHeight = 0;
    const float inv = 1.0f / kOversample;
    for (auto [lo, hi] : kRanges)
        for (uint32_t cp = lo; cp < hi; ++cp) {
            FT_UInt index = FT_Get_Char_Index(face, cp);
            if (index == 0) continue;
            // A glyph the font maps and cannot draw means the file is damaged: it is refused
            // as a whole rather than drawn with holes.
            if (FT_Error e = FT_Load_Glyph(face, index,
                                           FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
                return fail("damaged glyph for U+" + Hex(cp) + " (" + FreeTypeError(e) + ")");
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            const int bw = int(bm.width), bh = int(bm.rows);
            if (bw > 0 && bh > 0 && bm.pixel_mode != FT_PIXEL_MODE_GRAY)
                return fail("glyph U+" + Hex(cp) + " is not a grey bitmap");
            if (bw > W / 4 || bh > H / 4)
                return fail("glyph U+" + Hex(cp) + " is implausibly large (" + std::to_string(bw) +
                            "x" + std::to_string(bh) + ")");
            Glyph g;
            g.advance = float(slot->advance.x) / 64.0f * inv;
            if (bw > 0 && bh > 0) {
                if (penX + bw + 1 > W) penX = 1, penY += rowHeight + 1, rowHeight = 0;
                // The bottom right corner is kept for the box glyph.
                if (penY + bh + 1 > H - 6) continue;  // no room: drawn as the box
                for (int y = 0; y < bh; ++y)
                    std::memcpy(&coverage[size_t(penY + y) * W + size_t(penX)],
                                bm.buffer + ptrdiff_t(y) * bm.pitch, size_t(bw));
                g.offsetMin = {float(slot->bitmap_left) * inv, float(slot->bitmap_top - bh) * inv};
                g.offsetMax = {float(slot->bitmap_left + bw) * inv, float(slot->bitmap_top) * inv};
                g.uv0 = {penX / float(W), penY / float(H)};
                g.uv1 = {(penX + bw) / float(W), (penY + bh) / float(H)};
                penX += bw + 1;
                rowHeight = std::max(rowHeight, bh);
            }
            font->glyphs_[cp] = g;
        }

    if (font->glyphs_.empty()) return fail("the font has none of the characters texts use");
    font->atlas = std::make_shared<Texture>(W, H, Color(1, 1, 1, 0));
    auto& px = font->atlas->MutablePixels();
    for (size_t i = 0; i < coverage.size(); ++i) px[i * 4 + 3] = coverage[i];
    font->atlas->wrapMode = TextureWrapMode::Clamp;
    AddBox(font->atlas, font->box_, kBakedSize, W - 4, H - 4);
    return font;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    std::string why = errno ? std::strerror(errno) : "cannot be opened";
    if (in) {
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        if (in.bad()) {
            why = "cannot be read";
        } else if (auto f = FromMemory(bytes, &why)) {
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

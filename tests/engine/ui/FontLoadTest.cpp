// Fonts are read by FreeType; a damaged or cut-short file is refused with a reason, reported
// once, and texts in it draw boxes (the placeholder) instead of crashing or reading garbage.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/io/IoTestSupport.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/ui/Font.h"

using namespace Engine;

namespace {

std::vector<uint8_t> ShippedFont() {
    std::ifstream in(BILLOW_SOURCE_DIR "/content/fonts/DejaVuSans.ttf", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

class FontLoadTest : public RenderTest::EngineFixture {};

TEST_F(FontLoadTest, ShippedFontHasTheGlyphsAndMetricsTextsUse) {
    std::string why;
    auto font = Font::FromMemory(ShippedFont(), &why);
    ASSERT_NE(font, nullptr) << why;
    EXPECT_FALSE(font->isPlaceholder());
    // The cell from ascent to descent is the baked size.
    EXPECT_NEAR(font->ascent - font->descent, Font::kBakedSize, 0.01f);
    for (uint32_t cp : {uint32_t('A'), uint32_t('g'), 0xE9u, 0x20ACu}) {
        SCOPED_TRACE(cp);
        ASSERT_TRUE(font->HasGlyph(cp));
        const Glyph& g = font->GetGlyph(cp);
        EXPECT_GT(g.advance, 10);
        EXPECT_LT(g.offsetMin.y, g.offsetMax.y);
        EXPECT_LT(g.uv0.x, g.uv1.x);
    }
    EXPECT_LT(font->GetGlyph('g').offsetMin.y, 0) << "a descender goes below the baseline";
    EXPECT_FALSE(font->HasGlyph(0x4E2D)) << "only the baked ranges";
}

TEST_F(FontLoadTest, CutShortFontIsAPlaceholderReportedOnce) {
    const std::vector<uint8_t> whole = ShippedFont();
    ASSERT_GT(whole.size(), 100000u);
    BillowTest::TempDir dir;
    // From nothing past the header to a file that lost only its last tables.
    for (size_t size : {size_t(0), size_t(12), size_t(300), whole.size() / 2, whole.size() - 20000,
                        whole.size() - 1}) {
        SCOPED_TRACE(size);
        std::string why;
        EXPECT_EQ(Font::FromMemory({whole.begin(), whole.begin() + long(size)}, &why), nullptr);
        EXPECT_FALSE(why.empty());

        const std::string path = dir.path() + "/cut-" + std::to_string(size) + ".ttf";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()), std::streamsize(size));
        EXPECT_TRUE(Font::Load(path)->isPlaceholder());
        EXPECT_TRUE(Font::Load(path)->isPlaceholder());
        EXPECT_EQ(CountLines(path), 1);
    }
}

}  // namespace

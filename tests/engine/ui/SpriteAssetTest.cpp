#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/AssetDatabase.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Font.h"
#include "engine/ui/UITestSupport.h"
#include "tests/support/Process.h"

using namespace Engine;

namespace {

// Sprites, atlases and fonts named by content path, in a content folder of the test's own.
class SpriteAssetTest : public UITest::UIFixture {
protected:
    // The base fixture comes first, then the database is reset before it gets the new root. Files
    // are written by full path under root but loaded by paths relative to it.
    void SetUp() override {
        UIFixture::SetUp();
        root = BillowTest::MakeTempDir("billow-sprites");
        AssetDatabase::Reset();
        AssetDatabase::SetRoot(root);
        // Two 32 px squares side by side fill the 64 by 32 image: coin on the left at index 0, gem
        // on the right at index 1.
        Texture image(64, 32, Color::Red());
        ASSERT_TRUE(image.WritePng(root + "/icons.png"));
        Write("icons.atlas.json",
              R"({"texture": "icons.png", "sprites": [{"name": "coin", "rect": [0, 0, 32, 32]},
                  {"name": "gem", "rect": [32, 0, 32, 32], "border": [4, 4, 4, 4]}]})");
    }
    // The database is reached through static calls, so its root would outlast this test if it were
    // not put back.
    void TearDown() override {
        AssetDatabase::Reset();
        AssetDatabase::SetRoot("");
        UIFixture::TearDown();
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a test loads it.
        std::ofstream(root + "/" + name) << text;
    }
    std::string root;
};

TEST_F(SpriteAssetTest, SpriteFilesPickFromAnAtlasOrFrameAnImage) {
    Write("gem.sprite.json", R"({"atlas": "icons.atlas.json", "name": "gem"})");
    Write("first.sprite.json", R"({"atlas": "icons.atlas.json", "index": 0})");
    Write("whole.sprite.json", R"({"texture": "icons.png"})");
    auto gem = AssetDatabase::Load<Sprite>("gem.sprite.json");
    EXPECT_FALSE(gem->isPlaceholder());
    EXPECT_EQ(gem->rect.x, 32);
    EXPECT_EQ(gem->border.x, 4);
    // The gem starts at pixel 32 of 64, which is 0.5 across the texture.
    EXPECT_NEAR(gem->uvMin().x, 0.5f, 1e-6);
    auto first = AssetDatabase::Load<Sprite>("first.sprite.json");
    EXPECT_EQ(first->texture, gem->texture) << "one atlas image shared";
    EXPECT_EQ(first->rect.width, 32);
    auto whole = AssetDatabase::Load<Sprite>("whole.sprite.json");
    // With no rect in the file the sprite covers the entire image.
    EXPECT_EQ(whole->rect.width, 64);
    EXPECT_EQ(whole->rect.height, 32);
    EXPECT_TRUE(log.Problems().empty());
}

struct BrokenCase {
    // Also used as the file name and the test name, so it must be unique and contain only letters,
    // digits or underscores.
    const char* name;
    const char* file;
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter interface is mixed in because the fixture already derives from testing::Test, and
// TestWithParam would bring in a second copy of that base.
class BrokenSprite : public SpriteAssetTest, public ::testing::WithParamInterface<BrokenCase> {};

// Whatever is missing behind a sprite file, it is reported once with its path and draws the
// placeholder checks.
TEST_P(BrokenSprite, IsReportedOnceAndDrawsThePlaceholder) {
    const std::string file = std::string(GetParam().name) + ".sprite.json";
    Write(file, GetParam().file);
    auto sprite = AssetDatabase::Load<Sprite>(file);
    EXPECT_TRUE(sprite->isPlaceholder());
    EXPECT_EQ(sprite->texture, Texture::Placeholder());
    // The reset sits between the two loads, so the count of one shows that the report is
    // remembered even across a reset.
    AssetDatabase::Reset();
    AssetDatabase::Load<Sprite>(file);
    EXPECT_EQ(CountLines(file), 1);
}

// Each entry fails at a different step: the lookup by name or index (only 0 and 1 exist), finding
// the atlas, leaving the content folder, parsing the JSON, and a valid file that names no image.
const BrokenCase kBroken[] = {
    {"UnknownName", R"({"atlas": "icons.atlas.json", "name": "star"})"},
    {"IndexOutOfRange", R"({"atlas": "icons.atlas.json", "index": 9})"},
    {"MissingAtlas", R"({"atlas": "nowhere.atlas.json", "name": "coin"})"},
    {"AtlasOutsideContent", R"({"atlas": "../icons.atlas.json", "name": "coin"})"},
    {"NotJson", R"({"atlas": )"},
    {"NeitherAtlasNorTexture", R"({"rect": [0, 0, 1, 1]})"},
};
INSTANTIATE_TEST_SUITE_P(Files, BrokenSprite, ::testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpriteAssetTest, MissingImageAndFontByPathArePlaceholders) {
    Write("lost.sprite.json", R"({"texture": "lost.png"})");
    auto lost = AssetDatabase::Load<Sprite>("lost.sprite.json");
    EXPECT_TRUE(lost->isPlaceholder()) << "the image's own loader logs and substitutes";
    // Counted by the image's name, not the sprite file's, since the sprite file itself is sound.
    EXPECT_EQ(CountLines("lost.png"), 1);

    // This file exists and can be read, so the failure comes from its contents, unlike gone.ttf
    // below.
    Write("broken.ttf", "not a font");
    auto font = AssetDatabase::Load<Font>("broken.ttf");
    EXPECT_TRUE(font->isPlaceholder());
    EXPECT_EQ(CountLines("broken.ttf"), 1);

    // Files that are not there at all: the same placeholders, one report each, no stop.
    auto gone = AssetDatabase::Load<Sprite>("gone.sprite.json");
    EXPECT_TRUE(gone->isPlaceholder());
    EXPECT_EQ(CountLines("gone.sprite.json"), 1);
    auto goneFont = AssetDatabase::Load<Font>("gone.ttf");
    EXPECT_TRUE(goneFont->isPlaceholder());
    EXPECT_EQ(CountLines("gone.ttf"), 1);
    auto goneAtlas = AssetDatabase::Load<SpriteAtlas>("gone.atlas.json");
    // Even a missing atlas yields an object, so a caller gets something other than null.
    EXPECT_NE(goneAtlas, nullptr);
    EXPECT_EQ(CountLines("gone.atlas.json"), 1);
}

}  // namespace

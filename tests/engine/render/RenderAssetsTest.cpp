// Material and image files read through the asset database.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/DataTestSupport.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "support/LogCapture.h"

namespace {
using namespace Engine;

class RenderAssets : public DataTest::DataFixture {};

TEST(TextureTest, PixelsStoreColoursRoundedAndClampedAndNaNAsZero) {
    // A single row, so the byte order below does not depend on which row is stored first.
    Texture t(2, 1, Color::Clear());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.5 × 255 = 127.5 rounds up to 128, -3 is clamped to 0 and 7 to 255. NaN has no nearest
    // value and fails ordinary comparisons, so it needs its own rule: it becomes 0.
    t.SetPixel(0, 0, Color(0.5f, -3.0f, 7.0f, nan));
    // 0.499 / 255 is just under half a step and rounds down to 0, while 1 / 255 is exactly one
    // step.
    t.SetPixel(1, 0, Color(nan, 1.0f / 255.0f, 0.499f / 255.0f, 1));
    const std::vector<uint8_t>& px = t.pixels();
    // Four bytes per pixel in the order red, green, blue, alpha, so 8 bytes cover both pixels.
    EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 8),
              (std::vector<uint8_t>{128, 0, 255, 0, 0, 1, 0, 255}));
}

TEST_F(RenderAssets, MaterialFileSetsShaderQueueAndProperties) {
    // The image is written straight to this folder, which has to exist first.
    std::filesystem::create_directories(ContentPath("textures"));
    ASSERT_TRUE(Texture(2, 1, Color::Red()).WritePng(ContentPath("textures/Red.png")));
    // Colours come in two forms, a hex string and an array whose fourth number is alpha. The
    // texture path is relative to the content folder, not to the material file.
    WriteContent("materials/Skirt.material.json", R"({
        "shader": "Transparent", "renderQueue": 3000,
        "colors": {"_BaseColor": "#FF8000", "_FlashColor": [1, 1, 1, 0.5]},
        "floats": {"_OverrideFlash": 0.25},
        "textures": {"_BaseMap": "textures/Red.png"}
    })");
    auto m = AssetDatabase::Load<Material>("materials/Skirt.material.json");
    EXPECT_EQ(m->shader(), "Transparent");
    EXPECT_EQ(m->renderQueue, 3000);
    // The green part of #FF8000 is 0x80, which is 128 of 255.
    EXPECT_FLOAT_EQ(m->color().g, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(m->GetColor("_FlashColor").a, 0.5f);
    EXPECT_FLOAT_EQ(m->GetFloat("_OverrideFlash"), 0.25f);
    ASSERT_NE(m->mainTexture(), nullptr);
    // The width of 2 shows that the image written above was really read.
    EXPECT_EQ(m->mainTexture()->width(), 2);
    EXPECT_FALSE(m->mainTexture()->isPlaceholder());
    // One asset per path: the renderer that names the same file shares it.
    EXPECT_EQ(m, AssetDatabase::Load<Material>("materials/Skirt.material.json"));
}

TEST_F(RenderAssets, MissingOrBrokenImageIsAPlaceholderReportedOnce) {
    // Starts before the loads, so that their messages are captured.
    BillowTest::LogCapture log;
    WriteContent("textures/Broken.png", "not an image");
    WriteContent("materials/A.material.json", R"({"textures": {"_BaseMap": "textures/Gone.png"}})");
    WriteContent("materials/B.material.json",
                 R"({"textures": {"_BaseMap": "textures/Broken.png"}})");
    // A is loaded before B, which fixes the order of the two errors checked at the end.
    auto a = AssetDatabase::Load<Material>("materials/A.material.json");
    auto b = AssetDatabase::Load<Material>("materials/B.material.json");
    EXPECT_TRUE(a->mainTexture()->isPlaceholder());
    EXPECT_TRUE(b->mainTexture()->isPlaceholder());
    // The reset makes the next load read the material again, so the record of images already
    // reported has to outlast it.
    AssetDatabase::Reset();
    AssetDatabase::Load<Material>("materials/A.material.json");  // loaded again: no new report
    const auto errors = log.OfLevel(LogLevel::Error);
    // ASSERT, because the lines below index into the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Gone.png"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Broken.png"), std::string::npos) << errors[1];
}

TEST_F(RenderAssets, MalformedMaterialNamesThePlace) {
    struct Case {
        const char* text;
        // Text that the error message must contain: the path of the bad value inside the JSON for
        // the first four cases, part of the file path or of the message for the others.
        const char* place;
    };
    // One mistake per case: a bad colour, a wrong type, an unknown key, a fraction where a whole
    // number is needed, a path leading out of the content folder, and an array at the top level.
    const Case cases[] = {
        {R"({"colors": {"_BaseColor": "orange"}})", "/colors/_BaseColor"},
        {R"({"floats": {"_OverrideFlash": "high"}})", "/floats/_OverrideFlash"},
        {R"({"colour": {}})", "/colour"},
        {R"({"renderQueue": 2.5})", "/renderQueue"},
        {R"({"textures": {"_BaseMap": "../outside.png"}})", "outside.png"},
        {R"([1, 2])", "expected an object"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A fresh path for each case keeps an earlier load from affecting the next one.
        std::string path = "materials/Bad" + std::to_string(n++) + ".material.json";
        WriteContent(path, c.text);
        try {
            AssetDatabase::Load<Material>(path);
            // Reached only if the load did not throw. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.place), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
}

}  // namespace

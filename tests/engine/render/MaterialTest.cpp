/*
 * Checks material properties, the split between shared and per-renderer materials, and textures
 * going to and from PNG. A renderer starts with the shared material it is given; asking for its
 * own makes a copy that it then uses until a shared one is set again. Texture loading answers a
 * bad file with a placeholder and a log line, whereas decoding from memory returns null with a
 * reason.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/Texture.h"

using namespace Engine;

namespace {

class MaterialTest : public RenderTest::EngineFixture {};

TEST_F(MaterialTest, NamedPropertiesWithFallbacks) {
    Material m;
    // The second argument comes back only because the property has not been set.
    EXPECT_EQ(m.GetColor("_BaseColor", Color::Red()), Color::Red());
    EXPECT_FALSE(m.HasProperty("_OverrideFlash"));
    m.SetFloat("_OverrideFlash", 0.75f);
    m.SetColor("_SkyGradientTop", Color::Blue());
    EXPECT_FLOAT_EQ(m.GetFloat("_OverrideFlash"), 0.75f);
    EXPECT_EQ(m.GetColor("_SkyGradientTop"), Color::Blue());
    EXPECT_TRUE(m.HasProperty("_OverrideFlash"));

    // The base colour reads "_BaseColor" first, then the older "_Color".
    EXPECT_EQ(m.color(), Color::White());
    // The older name is set first, because once "_BaseColor" exists it hides "_Color".
    m.SetColor("_Color", Color::Green());
    EXPECT_EQ(m.color(), Color::Green());
    m.SetColor("_BaseColor", Color::Red());
    EXPECT_EQ(m.color(), Color::Red());

    auto tex = Texture::Solid(Color::Blue());
    m.SetTexture("_BaseMap", tex);
    EXPECT_EQ(m.mainTexture(), tex);
}

TEST_F(MaterialTest, PerObjectMaterialLeavesTheSharedOneAlone) {
    auto shared = std::make_shared<Material>();
    shared->SetName("Skirt");
    shared->SetColorMain(Color::White());
    auto* a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // This call makes the copy and puts it in the slot, so from here on sharedMaterial() of a
    // returns the copy too, while b keeps the original.
    auto own = a->material();
    ASSERT_NE(own, shared);
    EXPECT_TRUE(a->HasInstancedMaterial(0));
    EXPECT_EQ(a->material(), own) << "the copy is made once";
    own->SetColorMain(Color::Red());
    EXPECT_EQ(shared->color(), Color::White());
    EXPECT_EQ(b->sharedMaterial()->color(), Color::White());
    EXPECT_EQ(a->sharedMaterial()->color(), Color::Red());

    // Putting a shared material back ends the copy.
    a->SetSharedMaterial(shared);
    EXPECT_FALSE(a->HasInstancedMaterial(0));
    EXPECT_EQ(a->sharedMaterial(), shared);
}

TEST_F(MaterialTest, MaterialsCopiesEverySlot) {
    auto m0 = std::make_shared<Material>(), m1 = std::make_shared<Material>();
    auto* r = GameObject::Create("Body")->AddComponent<MeshRenderer>();
    // Two filled slots and an empty one, to show that the number of slots is kept.
    r->SetSharedMaterials({m0, m1, nullptr});
    const auto& own = r->materials();
    ASSERT_EQ(own.size(), 3u);
    EXPECT_NE(own[0], m0);
    EXPECT_NE(own[1], m1);
    ASSERT_NE(own[2], nullptr) << "an empty slot gets a material of its own";
    // Writing to the copy must not reach m1, which other renderers could be using.
    own[1]->SetTexture("_BaseMap", Texture::Solid(Color::Red()));
    EXPECT_EQ(m1->GetTexture("_BaseMap"), nullptr);
}

TEST_F(MaterialTest, TextureRoundTripsThroughPng) {
    // Width and height differ, and the marked pixels lie in opposite corners, so swapped sizes or
    // flipped rows would show.
    Texture t(3, 2, Color::Clear());
    t.SetPixel(0, 0, Color::Red());
    t.SetPixel(2, 1, Color(0, 0, 1, 0.5f));
    auto path = std::filesystem::temp_directory_path() / "billow_render_roundtrip.png";
    ASSERT_TRUE(t.WritePng(path.string()));
    auto back = Texture::Load(path.string());
    // Removed before the assertions, so that a failing one does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_FALSE(back->isPlaceholder());
    ASSERT_EQ(back->width(), 3);
    ASSERT_EQ(back->height(), 2);
    EXPECT_EQ(back->GetPixel(0, 0), Color::Red());
    // Half alpha is stored in 8 bits as about 128 / 255 = 0.502, hence the tolerance; 0 and 1
    // survive exactly.
    EXPECT_NEAR(back->GetPixel(2, 1).a, 0.5f, 0.01f);
    EXPECT_EQ(back->GetPixel(1, 0).a, 0.0f);
}

TEST_F(MaterialTest, MissingOrBrokenTextureIsAPlaceholderReportedOnce) {
    const std::string missing = "/nonexistent/billow/skin.png";
    auto a = Texture::Load(missing);
    auto b = Texture::Load(missing);
    EXPECT_TRUE(a->isPlaceholder());
    EXPECT_GT(a->width(), 0);
    // Two loads of the same path, one report.
    EXPECT_EQ(CountLines(missing), 1);

    auto junk = std::filesystem::temp_directory_path() / "billow_render_junk.png";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the load.
    std::ofstream(junk) << "not a png at all";
    auto c = Texture::Load(junk.string());
    std::filesystem::remove(junk);
    EXPECT_TRUE(c->isPlaceholder());
    EXPECT_EQ(CountLines(junk.string()), 1);
}

TEST_F(MaterialTest, DecodeRejectsEmptyAndTruncatedData) {
    std::string why;
    // No data at all must be refused with a reason, without reading through the null pointer.
    EXPECT_EQ(Texture::Decode(nullptr, 0, &why), nullptr);
    EXPECT_FALSE(why.empty());
    Texture t(4, 4, Color::Green());
    auto path = std::filesystem::temp_directory_path() / "billow_render_trunc.png";
    ASSERT_TRUE(t.WritePng(path.string()));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(path);
    EXPECT_EQ(Texture::Decode(bytes.data(), bytes.size() / 3, &why), nullptr);
    // The same bytes decode when complete, so the refusal above comes from the cut and not from
    // the data.
    EXPECT_NE(Texture::Decode(bytes.data(), bytes.size(), &why), nullptr);
}

}  // namespace

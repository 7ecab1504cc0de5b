/*
 * Builds a panel of widgets in code, saves it as a prefab, destroys it, loads the file into a
 * second instance and checks what came through. The fixture points the asset database at a
 * temporary folder holding one texture and one sprite. The canvas, the taps and the frame stepping
 * come from the shared UI fixture. After the load the checks look at the copy alone, so a
 * reference still aimed at the first tree would fail the parent comparisons.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UITestSupport.h"
#include "tests/support/Process.h"

using namespace Engine;

namespace {

class PlayScreen final : public Behaviour {
public:
    int played = 0;
    void Awake() override {
        // The lambda captures this, so each instance counts just the messages that reach its own
        // object.
        RegisterMessage("OnPlayPressed", [this](const std::string&) { ++played; });
    }
};
BILLOW_COMPONENT(PlayScreen);

// Screens live in content files: a widget tree written out and read back keeps its layout,
// its sprites by path, its internal references and its bound handlers.
class UIPrefabTest : public UITest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        root = BillowTest::MakeTempDir("billow-ui-prefab");
        AssetDatabase::Reset();
        AssetDatabase::SetRoot(root);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its texture.
        ASSERT_TRUE(Texture(32, 32, Color::Blue()).WritePng(root + "/coin.png"));
        // The unnamed stream is destroyed at the end of the statement, which closes the file
        // before a test loads it.
        std::ofstream(root + "/coin.sprite.json") << R"({"texture": "coin.png"})";
    }
    void TearDown() override {
        AssetDatabase::Reset();
        AssetDatabase::SetRoot("");
        UIFixture::TearDown();
    }
    std::string root;
};

TEST_F(UIPrefabTest, WidgetTreeRoundTripsThroughAPrefab) {
    GameObject* panelGo = GameObject::Create("Panel", canvasGo->transform());
    auto* panel = panelGo->AddComponent<RectTransform>();
    UIFactory::Stretch(panel);
    Transform* t = panelGo->transform();
    auto* screen = panelGo->AddComponent<PlayScreen>();
    auto* play = UIFactory::CreateButton(t, "Play", {0, -600}, {400, 160}, "<sprite=0> PLAY");
    // The target is the root of the saved tree. In the copy it has to lead to the copy's panel, or
    // the tap at the end counts nothing there.
    play->onClickCalls.push_back({panelGo, "OnPlayPressed", "", false});
    auto* icon = UIFactory::CreateImage(t, "Icon", {300, 300}, {100, 100}, Color::White(),
                                        AssetDatabase::Load<Sprite>("coin.sprite.json"));
    auto* toggle = UIFactory::CreateToggle(t, "Sound", {-300, 0}, {120, 120}, false);
    auto* slider = UIFactory::CreateSlider(t, "Volume", {200, 0}, {400, 40}, 0, 10, 4);
    auto* scroll = UIFactory::CreateScrollView(t, "Pages", {0, -300}, {1000, 300}, {3000, 300});
    // Changed after the factory call and before Save, so the file must carry the edited anchor.
    icon->rectTransform()->anchorMin = {1, 1};
    (void)screen;

    Prefab::Save(panelGo, root + "/Panel.prefab.json");
    Object::Destroy(panelGo);
    Frames(1);
    auto prefab = AssetDatabase::Load<Prefab>("Panel.prefab.json");
    GameObject* copy = Instantiate(prefab, canvasGo->transform());
    ASSERT_NE(copy, nullptr);
    Frames(1);

    auto find = [&](const char* name) {
        Transform* f = copy->transform()->Find(name);
        EXPECT_NE(f, nullptr) << name;
        return f ? f->gameObject() : nullptr;
    };
    auto* cIcon = find("Icon")->GetComponent<Image>();
    ASSERT_NE(cIcon->sprite, nullptr);
    EXPECT_EQ(cIcon->sprite->path(), "coin.sprite.json");
    EXPECT_EQ(cIcon->rectTransform()->anchorMin, (Vector2{1, 1}));
    EXPECT_EQ(cIcon->rectTransform()->sizeDelta, (Vector2{100, 100}));

    auto* cToggle = find("Sound")->GetComponent<Toggle>();
    EXPECT_FALSE(cToggle->isOn());
    ASSERT_TRUE(cToggle->graphic);
    EXPECT_EQ(cToggle->graphic->gameObject()->parentObject(), cToggle->gameObject())
        << "the checkmark reference points into the copy";
    EXPECT_FALSE(cToggle->graphic->enabled());

    auto* cSlider = find("Volume")->GetComponent<Slider>();
    EXPECT_EQ(cSlider->value(), 4);
    EXPECT_EQ(cSlider->maxValue, 10);
    ASSERT_TRUE(cSlider->fillRect);
    // Comparing the parent with the slider shows that the reference was remapped to the copy's own
    // child.
    EXPECT_EQ(cSlider->fillRect->gameObject()->parentObject(), cSlider->gameObject());

    auto* cScroll = find("Pages")->GetComponent<ScrollRect>();
    ASSERT_TRUE(cScroll->content);
    EXPECT_EQ(cScroll->content->gameObject()->parentObject(), cScroll->gameObject());
    EXPECT_FALSE(cScroll->vertical);

    auto* cPlay = find("Play")->GetComponent<Button>();
    EXPECT_EQ(
        cPlay->gameObject()->transform()->Find("Text")->gameObject()->GetComponent<Text>()->text(),
        "<sprite=0> PLAY");
    Tap(cPlay->GetComponent<RectTransform>()->ScreenRect().center());
    ASSERT_NE(copy->GetComponent<PlayScreen>(), nullptr);
    EXPECT_EQ(copy->GetComponent<PlayScreen>()->played, 1) << "the bound handler of the copy";
    // The button sits 600 units below the centre. At the canvas scale of 0.5 that is 300 pixels
    // below 480, the middle of the 960-pixel screen, so y is 180.
    EXPECT_NEAR(cPlay->GetComponent<RectTransform>()->ScreenRect().center().y, 480 - 300, 1e-3);
    (void)toggle;
    (void)slider;
    (void)scroll;
    (void)play;
}

}  // namespace

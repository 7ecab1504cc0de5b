#include <gtest/gtest.h>

#include <set>

#include "engine/render/RenderFrame.h"
#include "engine/ui/Button.h"
#include "engine/ui/Font.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

class UIFactoryTest : public UITest::UIFixture {};

// The widgets made in code draw where they are placed and answer the pointer. Screen centre
// is (270, 480); canvas units are two per pixel.
TEST_F(UIFactoryTest, WidgetsBuiltInCodeDrawAndRespond) {
    Transform* root = canvasGo->transform();
    auto* button = UIFactory::CreateButton(root, "Play", {0, -600}, {400, 160}, "PLAY");
    auto* toggle = UIFactory::CreateToggle(root, "Sound", {-300, 0}, {120, 120}, true);
    auto* slider = UIFactory::CreateSlider(root, "Volume", {200, 0}, {400, 40}, 0, 1, 0.25f);
    auto* bar = UIFactory::CreateFillBar(root, "Bar", {0, 800}, {800, 40}, Color::Green(), 0.5f);
    auto* title = UIFactory::CreateText(root, "Title", {0, 600}, {900, 120},
                                        "<color=#FFAD37>NEW</color> <sprite=0>", 80);
    auto* scroll = UIFactory::CreateScrollView(root, "Pages", {0, -300}, {1000, 300}, {3000, 300});
    Frames(1);

    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Tap({270, 480 - 300});
    EXPECT_EQ(clicks, 1);
    Tap({270 - 150, 480});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(toggle->graphic->enabled()) << "the checkmark hides when off";
    toggle->SetInteractable(false);
    Tap({270 - 150, 480});
    EXPECT_FALSE(toggle->isOn()) << "not interactable";
    EXPECT_NEAR(slider->fillRect->anchorMax.x, 0.25f, 1e-6);
    Tap({270 + 100, 480});  // the slider spans 200 px from x = 270
    EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
    EXPECT_EQ(scroll->content->ScreenRect().x, 270 - 250) << "content starts at the left edge";

    RenderFrame frame;
    UISystem::Instance().BuildOverlay(frame);
    ASSERT_FALSE(frame.uiCommands.empty());
    uint32_t total = 0;
    std::set<const Texture*> textures;
    for (const UIDrawCommand& c : frame.uiCommands) {
        EXPECT_EQ(c.firstVertex, total);
        EXPECT_EQ(c.vertexCount % 3, 0u);
        total += c.vertexCount;
        textures.insert(c.texture);
    }
    EXPECT_EQ(total, frame.uiVertices.size());
    // Plain images draw white: the renderer's white texture, or a white texel of the image the
    // draw shares (so text over panels does not cost a draw call per element).
    int plain = 0;
    for (const UIDrawCommand& c : frame.uiCommands)
        for (uint32_t i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i) {
            const UIVertex& v = frame.uiVertices[i];
            if (v.color.g != 1 || v.color.r != 0) continue;  // the green fill bar
            ++plain;
            if (c.texture) {
                ASSERT_TRUE(c.texture->whiteTexel.has_value());
                EXPECT_EQ(v.uv, *c.texture->whiteTexel);
                Vector2 t = *c.texture->whiteTexel;
                EXPECT_EQ(c.texture->GetPixel(int(t.x * float(c.texture->width())),
                                              int(t.y * float(c.texture->height()))),
                          Color::White());
            }
        }
    EXPECT_GT(plain, 0);
    EXPECT_LT(frame.uiCommands.size(), 6u) << "plain quads share the draws of their neighbours";
    EXPECT_TRUE(textures.count(Font::Default()->atlas.get())) << "glyphs from the font atlas";
    EXPECT_TRUE(textures.count(SpriteAtlas::Default()->texture.get())) << "the inline coin";

    // The fill bar covers half its width: x from 270 - 200 to 270.
    float barMaxX = -1;
    for (const UIVertex& v : frame.uiVertices)
        if (v.color.g == 1 && v.color.r == 0 && v.position.y > 480 + 390)
            barMaxX = std::max(barMaxX, v.position.x);
    EXPECT_NEAR(barMaxX, 270, 0.01f);
    EXPECT_EQ(bar->raycastTarget, false);
    EXPECT_EQ(title->raycastTarget, false);
    // The orange colour tag reaches the glyphs of "NEW".
    bool orange = false;
    for (const UIVertex& v : frame.uiVertices)
        orange |= std::abs(v.color.r - 1) < 1e-3f && std::abs(v.color.g - 0xAD / 255.0f) < 1e-3f;
    EXPECT_TRUE(orange);
}

}  // namespace

// Every widget of the user-interface toolkit drawn by the OpenGL renderer over a plain
// background, read back and checked where each one must show: image, fill bar, rich text with
// a colour tag and an inline sprite, button, toggle on and off, slider, and a scroll view that
// clips its content.

#include <set>

#include "VisualFixture.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIFactory.h"

using namespace Engine;

namespace {

const Color kBackground{0.15f, 0.15f, 0.20f};
const Color kTag{1.0f, 0xAD / 255.0f, 0x37 / 255.0f};  // #FFAD37

class WidgetsVisualTest : public VisualTest::VisualFixture {
protected:
    void SetUp() override {
        VisualFixture::SetUp();
        if (IsSkipped()) return;
        cam = CreatePlainCamera(kBackground);
        canvas = UIFactory::CreateCanvas("Widgets");
        root = canvas->transform();
    }

    static Vector2 Centre(Component* c) { return GetRectTransform(c)->ScreenRect().center(); }
    // Where a fraction (0 … 1 across, 0 … 1 up) of an element's screen rectangle lies.
    static Vector2 Inside(Component* c, float fx, float fy) {
        Rect r = GetRectTransform(c)->ScreenRect();
        return {r.x + r.width * fx, r.y + r.height * fy};
    }
    // Pixels of the element's rectangle within `tolerance` of `colour`.
    static int Count(const Texture& image, Component* c, Color colour, float tolerance) {
        Rect r = GetRectTransform(c)->ScreenRect();
        int n = 0;
        for (float y = r.y + 0.5f; y < r.yMax(); y += 1)
            for (float x = r.x + 0.5f; x < r.xMax(); x += 1)
                n += VisualTest::Distance(At(image, {x, y}), colour) <= tolerance;
        return n;
    }

    Camera* cam = nullptr;
    Canvas* canvas = nullptr;
    Transform* root = nullptr;
};

// The renderer sends the interface's vertices only when the screen changed: an unchanged one
// is drawn from what it sent before, a changed one as it is now.
TEST_F(WidgetsVisualTest, AChangedScreenIsSentAgainAndAnUnchangedOneIsNot) {
    Image* image = UIFactory::CreateImage(root, "Panel", {0, 0}, {400, 400}, Color::Red());
    Capture("ui_upload_before", 3);
    const uint64_t sent = renderer()->uiUploads();
    Texture unchanged = Capture("ui_upload_unchanged", 5);
    EXPECT_EQ(renderer()->uiUploads(), sent);
    EXPECT_TRUE(VisualTest::ColorNear(At(unchanged, Centre(image)), Color::Red(), 0.05f));
    image->color = Color::Green();
    Texture changed = Capture("ui_upload_changed");
    EXPECT_EQ(renderer()->uiUploads(), sent + 1);
    EXPECT_TRUE(VisualTest::ColorNear(At(changed, Centre(image)), Color::Green(), 0.05f));
}

TEST_F(WidgetsVisualTest, EveryWidgetShowsWhereItIs) {
    Image* image = UIFactory::CreateImage(root, "Red", {-300, 750}, {300, 200}, Color::Red());
    Image* bar =
        UIFactory::CreateFillBar(root, "Bar", {200, 750}, {500, 100}, Color::Green(), 0.3f);
    Text* tagged = UIFactory::CreateText(root, "Tagged", {0, 450}, {1000, 220},
                                         "<color=#FFAD37>NEW</color>", 180);
    Text* coin = UIFactory::CreateText(root, "Coin", {0, 200}, {300, 200}, "<sprite=0>", 180);
    Button* button = UIFactory::CreateButton(root, "Play", {0, -50}, {600, 200}, "PLAY",
                                             Color::Blue(), Color::White());
    Toggle* on = UIFactory::CreateToggle(root, "On", {-300, -330}, {200, 200}, true, Color::White(),
                                         Color::Green());
    Toggle* off = UIFactory::CreateToggle(root, "Off", {300, -330}, {200, 200}, false,
                                          Color::White(), Color::Green());
    Slider* slider = UIFactory::CreateSlider(root, "Slider", {0, -580}, {800, 60}, 0, 1, 0.25f,
                                             {0.3f, 0.3f, 0.3f, 1}, Color::Red(), Color::White());
    ScrollRect* scroll = UIFactory::CreateScrollView(root, "Scroll", {0, -800}, {600, 150},
                                                     {2000, 150}, true, Color::Black());
    // Two children of the content: one in the viewport, one across its right edge (cut there).
    Image* shown = UIFactory::CreateImage(scroll->content.Get()->transform(), "Shown", {0, 0},
                                          {200, 100}, Color::Magenta(), nullptr);
    GetRectTransform(shown)->anchorMin = GetRectTransform(shown)->anchorMax = {0, 0.5f};
    GetRectTransform(shown)->SetAnchoredPosition({300, 0});
    Image* hidden = UIFactory::CreateImage(scroll->content.Get()->transform(), "Hidden", {0, 0},
                                           {200, 100}, Color::Magenta(), nullptr);
    GetRectTransform(hidden)->anchorMin = GetRectTransform(hidden)->anchorMax = {0, 0.5f};
    GetRectTransform(hidden)->SetAnchoredPosition({650, 0});

    Texture frame = Capture("widgets", 2);
    SCOPED_TRACE(pngPath);

    std::set<uint32_t> colours;
    for (size_t i = 0; i < frame.pixels().size(); i += 4 * 5)
        colours.insert(uint32_t(frame.pixels()[i]) << 16 | uint32_t(frame.pixels()[i + 1]) << 8 |
                       frame.pixels()[i + 2]);
    EXPECT_GT(colours.size(), 10u) << "not blank";

    EXPECT_COLOR_NEAR(At(frame, {5, 5}), kBackground, 2) << "background";
    EXPECT_COLOR_NEAR(At(frame, Centre(image)), Color::Red(), 2) << "image";
    {
        SCOPED_TRACE("fill bar at 0.3 from the left");
        EXPECT_COLOR_NEAR(At(frame, Inside(bar, 0.15f, 0.5f)), Color::Green(), 2);
        EXPECT_COLOR_NEAR(At(frame, Inside(bar, 0.6f, 0.5f)), kBackground, 2);
    }
    EXPECT_GT(Count(frame, tagged, kTag, 12), 300) << "text in the tag's colour";
    {
        SCOPED_TRACE("inline sprite: drawn, and not the placeholder");
        int lit = 0;
        for (float fx = 0.1f; fx < 0.95f; fx += 0.05f)
            for (float fy = 0.1f; fy < 0.95f; fy += 0.05f)
                lit += VisualTest::Distance(At(frame, Inside(coin, fx, fy)), kBackground) > 40;
        EXPECT_GT(lit, 10);
        EXPECT_LT(Count(frame, coin, Color::Magenta(), 10), 10);
    }
    {
        SCOPED_TRACE("button: blue background with a white label");
        EXPECT_COLOR_NEAR(At(frame, Inside(button, 0.05f, 0.5f)), Color::Blue(), 2);
        // The label's strokes are about two pixels wide, so most of its pixels are blended
        // with the blue at their edges.
        EXPECT_GT(Count(frame, button, Color::White(), 40), 100);
    }
    EXPECT_COLOR_NEAR(At(frame, Centre(on)), Color::Green(), 2) << "toggle on: checkmark";
    EXPECT_COLOR_NEAR(At(frame, Centre(off)), Color::White(), 2) << "toggle off: box only";
    {
        SCOPED_TRACE("slider at a quarter");
        EXPECT_COLOR_NEAR(At(frame, Inside(slider, 0.1f, 0.5f)), Color::Red(), 2);
        EXPECT_COLOR_NEAR(At(frame, Inside(slider, 0.6f, 0.5f)), Color(0.3f, 0.3f, 0.3f), 2);
    }
    {
        SCOPED_TRACE("scroll view: content inside shows, content outside is clipped");
        EXPECT_COLOR_NEAR(At(frame, Centre(shown)), Color::Magenta(), 2);
        const float edge = GetRectTransform(scroll)->ScreenRect().xMax();
        const float y = Centre(hidden).y;
        EXPECT_COLOR_NEAR(At(frame, {edge - 4, y}), Color::Magenta(), 2) << "inside the view";
        EXPECT_COLOR_NEAR(At(frame, {edge + 4, y}), kBackground, 2) << "cut at the edge";
        EXPECT_COLOR_NEAR(At(frame, Inside(scroll, 0.75f, 0.5f)), Color::Black(), 2);
    }
    EXPECT_TRUE(Problems().empty()) << (Problems().empty() ? "" : Problems().front());
}

}  // namespace

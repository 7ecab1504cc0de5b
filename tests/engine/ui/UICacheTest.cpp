// An unchanged screen is emitted again from what was worked out for it, and any change to it
// is seen at the next frame: after each kind of change the frame's triangles equal those of the
// same screen worked out afresh.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

// Counts how often it is asked for its triangles.
class CountingImage final : public Graphic {
public:
    // Tests compare this before and after a frame: no increase means the kept triangles were used
    // again.
    int populated = 0;
    void PopulateMesh(UIMeshBuilder& out, float groupAlpha) override {
        ++populated;
        Rect r = rectTransform()->rect();
        // One untextured quad over the element's own rectangle. Its colour goes through DrawColor,
        // so changing color alters the vertices.
        out.AddQuad(rectTransform(), {r.x, r.y}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1},
                    DrawColor(groupAlpha), nullptr);
    }
};

// A copy of what one frame draws, so it stays valid for comparison after later frames have been
// built.
struct Emitted {
    std::vector<UIVertex> vertices;
    std::vector<UIDrawCommand> commands;
    uint64_t revision = 0;  // not compared: a fresh build vouches for nothing
    bool operator==(const Emitted& o) const {
        auto same = [](const auto& a, const auto& b) {
            // Sizes are compared first, since memcmp reads as many bytes as a holds. The
            // comparison is bitwise, so vertices must match exactly with no tolerance for
            // rounding.
            return a.size() == b.size() &&
                   std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
        };
        // The command counts must match before std::equal runs, because this form takes the second
        // range to be at least as long as the first. Commands are compared field by field, which
        // keeps any padding bytes out of the result, and textures by pointer.
        return same(vertices, o.vertices) && commands.size() == o.commands.size() &&
               std::equal(commands.begin(), commands.end(), o.commands.begin(),
                          [](const UIDrawCommand& x, const UIDrawCommand& y) {
                              return x.texture == y.texture && x.clip == y.clip &&
                                     x.firstVertex == y.firstVertex &&
                                     x.vertexCount == y.vertexCount;
                          });
    }
};

class UICacheTest : public UITest::UIFixture {
protected:
    // Builds a panel with a label inside it, and a row whose layout group places three tiles: 3 ×
    // 200 plus two gaps of 10 make 620 of the 900 available. Three frames run before any test
    // takes its first picture.
    void SetUp() override {
        UIFixture::SetUp();
        root = UIFactory::CreateCanvas("Screen")->transform();
        panel = UIFactory::CreateImage(root, "Panel", {0, 0}, {800, 600}, Color::Blue());
        label =
            UIFactory::CreateText(panel->transform(), "Label", {0, 100}, {700, 120}, "Coins", 60);
        row = UIFactory::CreateRect(root, "Row", {0, -500}, {900, 200});
        layout = UIFactory::AddHorizontalLayout(row, 10);
        for (int i = 0; i < 3; ++i)
            tiles.push_back(UIFactory::CreateImage(row->transform(), "Tile", {0, 0}, {200, 200},
                                                   Color::Green()));
        Frames(3);
    }

public:
    using UIFixture::Frames;
    // Runs one frame and then copies what the render system last received, so each call moves the
    // engine on by a frame.
    Emitted Frame() {
        Frames(1);
        const RenderFrame& f = RenderSystem::Instance().lastFrame();
        return {f.uiVertices, f.uiCommands, f.uiRevision};
    }
    // The same screen, now, worked out from nothing.
    static Emitted Fresh() {
        // Without this the overlay could be put together from the kept results, and a stale cache
        // would be compared with itself. It also means the call disturbs what it measures:
        // everything kept is dropped and every visible graphic is asked again, so take cached
        // frames and counts around it with care.
        UISystem::Invalidate();
        RenderFrame f;
        UISystem::Instance().BuildOverlay(f);
        return {f.uiVertices, f.uiCommands};
    }

public:  // the screen, for the change cases
    Transform* root = nullptr;
    Image* panel = nullptr;
    Text* label = nullptr;
    RectTransform* row = nullptr;
    HorizontalLayoutGroup* layout = nullptr;
    std::vector<Image*> tiles;
};

TEST_F(UICacheTest, AnUnchangedScreenIsNotWorkedOutAgain) {
    auto* counting = GameObject::Create("Counting", root)->AddComponent<CountingImage>();
    GetRectTransform(counting)->sizeDelta = {100, 100};
    Frames(3);
    // Read after the three settling frames, so the work of first building the element is not
    // counted.
    const int before = counting->populated;
    const Emitted first = Frame();
    // Zero is the default of a frame that vouches for nothing, so a real frame must carry another
    // value.
    EXPECT_NE(first.revision, 0u);
    for (int i = 0; i < 10; ++i) {
        const Emitted again = Frame();
        EXPECT_TRUE(again == first);
        EXPECT_EQ(again.revision, first.revision) << "a renderer may keep what it sent";
    }
    EXPECT_EQ(counting->populated, before) << "ten unchanged frames asked for no triangles";
    counting->color = Color::Red();
    // Frame() is what runs the changed frame, so this line has to come before the count is
    // checked. Exactly one more call is expected.
    EXPECT_NE(Frame().revision, first.revision);
    EXPECT_EQ(counting->populated, before + 1);
}

// Each root canvas is worked out on its own: a change on one screen asks the others for no
// triangles, and the frame, put together from both, is the one worked out afresh (the first
// quad of the second canvas joins the last draw of the first).
TEST_F(UICacheTest, AChangeOnOneCanvasLeavesTheOthersAsTheyWere) {
    Canvas* hud = UIFactory::CreateCanvas("HUD", 1);
    auto* counting =
        GameObject::Create("Counting", hud->transform())->AddComponent<CountingImage>();
    GetRectTransform(counting)->sizeDelta = {100, 100};
    Frames(3);
    const int before = counting->populated;
    const Emitted first = Frame();

    // The label is on the first canvas while the counting image is on the second.
    label->SetText("Gems: 12");
    const Emitted changed = Frame();
    EXPECT_FALSE(changed == first);
    EXPECT_EQ(counting->populated, before) << "the other canvas was not asked again";
    // The frame under test was captured before Fresh throws away the kept results, so it really is
    // the one built partly from them.
    EXPECT_TRUE(changed == Fresh());

    Frames(1);
    counting->color = Color::Red();
    // Read only now, because Fresh asked the counting image for its triangles too and the frame
    // after it may have done so again.
    const int asked = counting->populated;
    const Emitted own = Frame();
    EXPECT_EQ(counting->populated, asked + 1) << "its own change is worked out";
    EXPECT_TRUE(own == Fresh());
}

struct ChangeCase {
    const char* name;
    // Receives the running fixture and makes one change to its screen. It is called between two
    // captured frames, which is why the members it uses are public.
    std::function<void(UICacheTest&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class UICacheChange : public UICacheTest, public ::testing::WithParamInterface<ChangeCase> {};

// The cases range over assigned values, setter calls, components switched off or added, objects
// created, destroyed or moved in the hierarchy, and the screen size. A new kind of change that
// affects drawing belongs here, and it must visibly alter the screen or the test fails.
const ChangeCase kChanges[] = {
    {"Colour", [](UICacheTest& t) { t.panel->color = Color::Red(); }},
    {"Tint", [](UICacheTest& t) { t.panel->tint = Color(0.5f, 0.5f, 0.5f); }},
    {"Text", [](UICacheTest& t) { t.label->SetText("Gems: 12"); }},
    {"FontSize", [](UICacheTest& t) { t.label->fontSize = 30; }},
    {"SizeDelta",
     [](UICacheTest& t) {
         GetRectTransform(t.panel)->sizeDelta = {400, 300};
     }},
    {"Anchors",
     [](UICacheTest& t) {
         GetRectTransform(t.label)->anchorMin = {0, 0};
     }},
    {"AnchoredPosition",
     [](UICacheTest& t) {
         GetRectTransform(t.label)->SetAnchoredPosition({50, -50});
     }},
    {"TransformMove",
     [](UICacheTest& t) {
         t.panel->transform()->SetPosition({100, 200, 0});
     }},
    {"Deactivated", [](UICacheTest& t) { t.tiles[1]->gameObject()->SetActive(false); }},
    {"Disabled", [](UICacheTest& t) { t.tiles[2]->SetEnabled(false); }},
    {"GroupAlpha",
     [](UICacheTest& t) { t.panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f; }},
    {"LayoutSpacing", [](UICacheTest& t) { t.layout->spacing = 60; }},
    {"FillAmount",
     [](UICacheTest& t) {
         // The amount is set along with the Filled type, so the tile goes from a whole image to a
         // quarter of one in a single change.
         t.tiles[0]->type = Image::Type::Filled;
         t.tiles[0]->SetFillAmount(0.25f);
     }},
    // Gone at the end of the frame it was destroyed in.
    {"Destroyed",
     [](UICacheTest& t) {
         Object::Destroy(t.tiles[0]->gameObject());
         // This runs the frame in which the object goes away, so the test's own capture is the
         // frame after. The pointer in tiles[0] must not be used from here on; each case builds
         // its own fixture.
         t.Frames(1);
     }},
    {"Added",
     [](UICacheTest& t) {
         // The row's layout group takes in the fourth tile: 4 × 200 plus three gaps of 10 is 830,
         // still within 900.
         UIFactory::CreateImage(t.row->transform(), "Tile", {0, 0}, {200, 200}, Color::White());
     }},
    {"Reparented",
     [](UICacheTest& t) { t.tiles[0]->transform()->SetParent(t.panel->transform(), false); }},
    {"Resolution", [](UICacheTest&) { Screen::SetResolution(720, 1280); }},
};

// The order matters: the first picture fills the cache, the second is taken through it after the
// change, and only then does Fresh discard it. The check that the two frames differ keeps a change
// with no visible effect from passing unnoticed.
TEST_P(UICacheChange, IsSeenAtTheNextFrame) {
    const Emitted before = Frame();
    GetParam().change(*this);
    const Emitted got = Frame();
    EXPECT_FALSE(got == before) << "the change shows";
    EXPECT_NE(got.revision, before.revision) << "and is sent to the GPU again";
    EXPECT_TRUE(got == Fresh()) << "as the same screen worked out afresh shows it";
}

INSTANTIATE_TEST_SUITE_P(Cases, UICacheChange, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Pointer hits come from the same record: a moved button is hit where it now is.
TEST_F(UICacheTest, PointerHitsFollowAMovedElement) {
    // The panel is 800 by 600 around the middle of the canvas, so it covers this point until it is
    // moved.
    const Vector2 centre{Screen::width() * 0.5f, Screen::height() * 0.5f};
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(centre));
    // No frame runs between the move and the query, so the hit test itself has to notice that the
    // record is out of date.
    panel->transform()->SetPosition({-2000, -2000, 0});
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject(centre)) << "moved away, same frame";
    // Moving it back checks the other direction: a miss must not be remembered either. The
    // position is given in the same screen coordinates as the pointer.
    panel->transform()->SetPosition({centre.x, centre.y, 0});
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject(centre));
}

}  // namespace

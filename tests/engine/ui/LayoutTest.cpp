/*
 * Checks how canvas scale, anchors and layout groups turn canvas units into screen rectangles.
 * Tests set up elements on the fixture's canvas, call UpdateLayout and compare the resulting pixel
 * rectangles, usually multiplied by two to get back to canvas units. Changes to the tree or to
 * element settings are followed by another UpdateLayout before rectangles are read again. The last
 * test also goes through raycasts and the drawn overlay, to show that results kept from earlier
 * passes do not outlive a change.
 */
#include <gtest/gtest.h>

#include "engine/render/RenderFrame.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

class LayoutTest : public UITest::UIFixture {};

TEST_F(LayoutTest, CanvasScalesFromTheReferenceResolution) {
    struct Case {
        int w, h;
        float match;
        float scale;
    };
    // The reference is 1080 × 1920, so a 1080 × 960 screen has a width ratio of 1 and a height
    // ratio of 0.5. Match 0 takes the width, 1 the height, and 0.5 the geometric mean: sqrt(1 ×
    // 0.5) = 0.7071, where a plain average would give 0.75.
    const Case cases[] = {{540, 960, 0.5f, 0.5f},
                          {1080, 1920, 0.5f, 1.0f},
                          {1080, 960, 0.0f, 1.0f},
                          {1080, 960, 1.0f, 0.5f},
                          {1080, 960, 0.5f, 0.70710678f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " match " << c.match);
        Screen::SetResolution(c.w, c.h);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5);
        Vector2 size = canvas->canvasSize();
        // Whatever the scale, canvas size times scale must give the screen size back.
        EXPECT_NEAR(size.x * c.scale, c.w, 1e-2);
        EXPECT_NEAR(size.y * c.scale, c.h, 1e-2);
    }
}

TEST_F(LayoutTest, AnchorsPivotSizeAndPositionGiveScreenRectangles) {
    // Canvas is 1080 × 1920 units on a 540 × 960 screen.
    auto* centred = Element("Centre", {0, 0}, {200, 100});
    auto* topRight = Element("TopRight", {-20, -20}, {100, 100});
    topRight->anchorMin = topRight->anchorMax = {1, 1};
    topRight->pivot = {1, 1};
    // The position is the offset from anchor to pivot, so it is set again once both are in the
    // corner: 20 units inwards are 10 pixels.
    topRight->SetAnchoredPosition({-20, -20});
    // With anchors spanning the full width, the size is added to the parent's: 0 extra units of
    // width means exactly as wide as the canvas, while 200 is the plain height.
    auto* bar = Element("BottomBar", {0, 0}, {0, 200});
    bar->anchorMin = {0, 0};
    bar->anchorMax = {1, 0};
    bar->pivot = {0.5f, 0};
    bar->SetAnchoredPosition({0, 0});
    auto* child = Element("Child", {50, 0}, {40, 40}, bar->transform());
    UISystem::UpdateLayout();

    auto near = [](Rect a, Rect b) {
        return std::fabs(a.x - b.x) < 0.01f && std::fabs(a.y - b.y) < 0.01f &&
               std::fabs(a.width - b.width) < 0.01f && std::fabs(a.height - b.height) < 0.01f;
    };
    // Half the screen less half the size: 270 - 50 = 220 and 480 - 25 = 455. The origin is bottom
    // left with y going up, so the bar below starts at y = 0.
    EXPECT_TRUE(near(centred->ScreenRect(), {220, 455, 100, 50}));
    EXPECT_TRUE(near(topRight->ScreenRect(), {540 - 10 - 50, 960 - 10 - 50, 50, 50}));
    EXPECT_TRUE(near(bar->ScreenRect(), {0, 0, 540, 100}));
    EXPECT_TRUE(near(child->ScreenRect(), {270 + 25 - 10, 50 - 10, 20, 20}));
    EXPECT_NEAR(child->transform()->position().x, 295, 0.01) << "world position is in pixels";

    // A wider window: stretched and corner-anchored elements follow, positions are kept.
    Screen::SetResolution(1080, 960);
    // Matching the height keeps the scale at 0.5, so the wider window adds canvas width and does
    // not enlarge the elements.
    canvas->matchWidthOrHeight = 1;  // scale 0.5, canvas 2160 × 1920
    UISystem::UpdateLayout();
    EXPECT_TRUE(near(bar->ScreenRect(), {0, 0, 1080, 100}));
    EXPECT_TRUE(near(topRight->ScreenRect(), {1080 - 10 - 50, 960 - 10 - 50, 50, 50}));
    EXPECT_EQ(topRight->anchoredPosition(), Vector2(-20, -20));
}

TEST_F(LayoutTest, MovingTheTransformMovesTheAnchoredPosition) {
    auto* coin = Element("Coin", {0, 0}, {50, 50});
    UISystem::UpdateLayout();
    coin->transform()->SetPosition({100, 200, 0});  // screen pixels
    // The second pass is the point of the test: it must take over the moved transform as a new
    // anchored position, here (-340, -560), and not put the coin back in the centre.
    UISystem::UpdateLayout();
    EXPECT_NEAR(coin->transform()->position().x, 100, 1e-3);
    EXPECT_NEAR(coin->transform()->position().y, 200, 1e-3);
    Vector2 a = coin->anchoredPosition();
    EXPECT_NEAR(a.x, (100 - 270) * 2, 1e-2) << "canvas units from the centre";
    EXPECT_NEAR(a.y, (200 - 480) * 2, 1e-2);
}

TEST_F(LayoutTest, HorizontalLayoutInSiblingOrderWithSpacingAndPreferredWidth) {
    auto* row = Element("Row", {0, 0}, {1000, 200});
    auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding = {5, 7, 0, 0};
    auto* a = Element("A", {}, {100, 50}, row->transform());
    auto* b = Element("B", {}, {200, 50}, row->transform());
    // Inactive children take up neither width nor spacing; if this one counted, its 999 units
    // would show in every sum below.
    auto* hidden = Element("Hidden", {}, {999, 50}, row->transform());
    hidden->gameObject()->SetActive(false);
    auto* c = Element("C", {}, {50, 50}, row->transform());
    c->gameObject()->AddComponent<LayoutElement>()->preferredWidth = 80;
    // Lets the group set widths, so C becomes its preferred 80 in place of 50. A and B have no
    // LayoutElement and keep their own widths.
    group->childControlWidth = true;
    UISystem::UpdateLayout();

    EXPECT_FLOAT_EQ(group->preferredWidth(), 5 + 100 + 10 + 200 + 10 + 80 + 7);
    auto leftOf = [&](RectTransform* r) { return r->ScreenRect().x * 2 - (270 - 250) * 2; };
    // In canvas units from the row's left edge (the row starts at x = 40 canvas units).
    EXPECT_NEAR(leftOf(a), 5, 0.05);
    EXPECT_NEAR(leftOf(b), 5 + 100 + 10, 0.05);
    EXPECT_NEAR(leftOf(c), 5 + 100 + 10 + 200 + 10, 0.05);
    EXPECT_NEAR(c->rect().width, 80, 0.01);

    // Moving a child to another sibling position reorders the row.
    c->transform()->SetSiblingIndex(0);
    UISystem::UpdateLayout();
    EXPECT_NEAR(leftOf(c), 5, 0.05);
    EXPECT_NEAR(leftOf(a), 5 + 80 + 10, 0.05);

    // Setting the row's width from its preferred width, as a paged store does.
    row->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal,
                                   group->preferredWidth() + group->spacing);
    EXPECT_NEAR(row->rect().width, 5 + 80 + 10 + 100 + 10 + 200 + 7 + 10, 0.01);
}

TEST_F(LayoutTest, ARowWiderThanItsRectangleOverflowsAsItsAlignmentSays) {
    struct Case {
        TextAnchor alignment;
        float firstLeft;  // canvas units from the row's left edge
    } cases[] = {{TextAnchor::UpperLeft, 0},
                 {TextAnchor::MiddleCenter, -50},
                 {TextAnchor::LowerRight, -100}};
    // Two children of 150 in a row of 200 are 100 too wide. The alignment decides where the excess
    // goes: all to the right, 50 on each side, or all to the left. The children are neither shrunk
    // nor held at the left edge.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        auto* row = Element("Row", {0, 0}, {200, 100});
        auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
        group->childAlignment = c.alignment;
        auto* a = Element("A", {}, {150, 50}, row->transform());
        auto* b = Element("B", {}, {150, 50}, row->transform());
        UISystem::UpdateLayout();
        const float rowLeft = row->ScreenRect().x;
        EXPECT_NEAR((a->ScreenRect().x - rowLeft) * 2, c.firstLeft, 0.05);
        EXPECT_NEAR((b->ScreenRect().x - rowLeft) * 2, c.firstLeft + 150, 0.05);
        // Removed at once, so the next case does not have an old row on the canvas.
        Object::DestroyImmediate(row->gameObject());
    }
}

TEST_F(LayoutTest, GridFillsRowsOfCells) {
    auto* page = Element("Page", {0, 0}, {430, 1000});
    auto* grid = page->gameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 120};
    grid->spacing = {10, 20};
    grid->padding = {10, 10, 10, 10};
    std::vector<RectTransform*> cells;
    // Created at 1 × 1 so that the size checked below can come from nothing but the grid's
    // cellSize.
    for (int i = 0; i < 8; ++i) cells.push_back(Element("Cell", {}, {1, 1}, page->transform()));
    UISystem::UpdateLayout();
    int cols = 0, rows = 0;
    grid->GridSize(8, cols, rows);
    // One spacing is added to the inner width because the last column has none after it. The
    // fraction is dropped, and 8 cells in 3 columns need 3 rows.
    EXPECT_EQ(cols, 3) << "(430 - 20 + 10) / 110 = 3.8";
    EXPECT_EQ(rows, 3);
    Rect pageRect = page->ScreenRect();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        Rect r = cells[i]->ScreenRect();
        EXPECT_NEAR(r.width * 2, 100, 0.01);
        EXPECT_NEAR((r.x - pageRect.x) * 2, 10 + (i % 3) * 110, 0.05);
        // Measured from the top edge, since rows fill downwards while y goes up. Cell 7 is in
        // column 1 and row 2, so it sits 120 from the left and 290 from the top.
        EXPECT_NEAR((pageRect.yMax() - r.yMax()) * 2, 10 + (i / 3) * 140, 0.05);
    }
    // A fixed count ignores the page width: four columns prefer 450 units although the page has
    // 430, and the 8 cells then need two rows.
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 4;
    EXPECT_FLOAT_EQ(grid->preferredWidth(), 10 + 4 * 100 + 3 * 10 + 10);
    EXPECT_FLOAT_EQ(grid->preferredHeight(), 10 + 2 * 120 + 20 + 10);
}

// Layout and drawing keep what they found on each element; changes to the tree must show
// at once all the same.
TEST_F(LayoutTest, StructureChangesTakeEffectAtOnce) {
    auto* a = Element("A", {-200, 0}, {400, 400});
    auto* b = Element("B", {300, 0}, {200, 200});
    auto* child = Element("Child", {0, 0}, {0, 0}, a->transform());
    child->anchorMin = {0, 0};
    child->anchorMax = {1, 1};
    auto* image = child->gameObject()->AddComponent<Image>();
    UISystem::UpdateLayout();
    EXPECT_NEAR(child->ScreenRect().width, 200, 1e-3);

    // The child keeps its anchors and offsets when it is moved, so stretching now follows B: 200
    // units, or 100 pixels, in place of 200 pixels.
    child->transform()->SetParent(b->transform(), false);
    UISystem::UpdateLayout();
    EXPECT_NEAR(child->ScreenRect().width, 100, 1e-3) << "measured against the new parent";
    EXPECT_NEAR(child->ScreenRect().center().x, 270 + 150, 1e-3);

    Vector2 hit = child->ScreenRect().center();
    ASSERT_EQ(EventSystem::RaycastAll(hit).size(), 1u);
    // No layout pass follows, so the raycast itself has to notice the new group.
    auto* group = b->gameObject()->AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_TRUE(EventSystem::RaycastAll(hit).empty()) << "a group added later counts";

    Object::Destroy(image);
    // Destroy takes effect with the frame, not at the call, so one is run before the overlay is
    // built. The image was the only one on the canvas, which is why no vertices may remain.
    Frames(1);
    RenderFrame frame;
    UISystem::Instance().BuildOverlay(frame);
    EXPECT_TRUE(frame.uiVertices.empty()) << "a destroyed image is not drawn";

    // New objects where destroyed ones were (addresses are reused) start clean.
    Object::Destroy(a->gameObject());
    // The child was moved under B earlier and goes with it.
    Object::Destroy(b->gameObject());
    Frames(1);
    for (int i = 0; i < 20; ++i) {
        auto* img = ImageAt("Fresh", {0, 0}, {100, 100});
        UISystem::UpdateLayout();
        EXPECT_NEAR(img->rectTransform()->ScreenRect().width, 50, 1e-3);
        Object::Destroy(img->gameObject());
        // Lets the destruction finish before the next image is made, which gives its memory a
        // chance to be used again.
        Frames(1);
    }
}

}  // namespace

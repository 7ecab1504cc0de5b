/*
 * Drives the UI with simulated pointer and touch input and checks what comes out: raycast order,
 * clicks, named calls, tab groups, slider values and scroll movement. Input is queued, a frame
 * handles it, and the tests then read the state of the widgets or the counters hung on their
 * events. Positions given to ImageAt and Element are in canvas units from the parent's centre,
 * while pointer positions are in screen pixels, so expected values often carry a factor of two.
 * ScrollTest adds a scroll view and a probe that records what a drag reports when it ends.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UITestSupport.h"
#include "support/EventWatcher.h"

using namespace Engine;

namespace {

class EventSystemTest : public UITest::UIFixture {};

// Screen centre is (270, 480); canvas units are two per pixel.
TEST_F(EventSystemTest, RaycastFindsTheTopMostTarget) {
    // In pixels, Back covers x 170 to 370 and y 380 to 580, and Front covers x 270 to 370 and y
    // 430 to 530. Ghost is created last over the same area as Back, so it would win every hit
    // there if raycastTarget were ignored.
    auto* back = ImageAt("Back", {0, 0}, {400, 400});
    auto* front = ImageAt("Front", {100, 0}, {200, 200});
    auto* ghost = ImageAt("Ghost", {0, 0}, {400, 400});
    ghost->raycastTarget = false;
    UISystem::UpdateLayout();

    struct Case {
        Vector2 p;
        Image* top;
    };
    const Case cases[] = {{{230, 480}, back}, {{320, 480}, front},   {{360, 520}, front},
                          {{175, 480}, back}, {{100, 480}, nullptr}, {{270, 900}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.x << "," << c.p.y);
        auto hits = EventSystem::RaycastAll(c.p);
        if (!c.top) {
            EXPECT_TRUE(hits.empty());
            EXPECT_FALSE(EventSystem::IsPointerOverGameObject(c.p));
        } else {
            ASSERT_FALSE(hits.empty());
            EXPECT_EQ(hits.front().graphic, c.top);
            EXPECT_TRUE(EventSystem::IsPointerOverGameObject(c.p));
        }
    }

    // A later canvas draws over an earlier one whatever the creation order.
    auto* overlayGo = GameObject::Create("Overlay");
    // Created last but sorted at -1, so it must end up beneath the fixture's canvas. Its oversized
    // image covers the point (10, 10), where nothing else is.
    overlayGo->AddComponent<Canvas>()->sortingOrder = -1;
    ImageAt("Under", {0, 0}, {2000, 4000}, overlayGo->transform());
    UISystem::UpdateLayout();
    EXPECT_EQ(EventSystem::RaycastAll({320, 480}).front().graphic, front);
    EXPECT_EQ(EventSystem::RaycastAll({10, 10}).size(), 1u);

    // Inactive objects and canvas groups that do not block are not hit.
    front->gameObject()->SetActive(false);
    // With Front inactive and Back not blocking, the large image on the lower canvas is the one
    // hit left at this point.
    back->gameObject()->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    EXPECT_EQ(EventSystem::RaycastAll({320, 480}).size(), 1u) << "only the full-screen one";
}

TEST_F(EventSystemTest, IsPointerOverFollowsTheInputPointer) {
    ImageAt("Panel", {0, 0}, {200, 200});
    Pointer({270, 480}, false);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    Pointer({10, 10}, true);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
    Pointer({10, 10}, false);
    // A finger drives the pointer as the mouse does.
    Input::Push(TouchEvent{0, TouchPhase::Began, {260, 470}});
    // Push just queues the event; the frame is what moves the pointer to the touch. The mouse was
    // released at (10, 10), outside the panel, so a hit now must come from the finger.
    Frames(1);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
}

TEST_F(EventSystemTest, ButtonClicksOnPressAndReleaseOverIt) {
    // In pixels the button spans x 195 to 345 and y 442.5 to 517.5, so (270, 480) is on it and
    // (20, 20) is well outside.
    auto* img = ImageAt("Play", {0, 0}, {300, 150});
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Tap({270, 480});
    EXPECT_EQ(clicks, 1);
    // Down and up inside one frame (a quick tap between two polls) is a click too.
    Input::Push(PointerDown{0, {270, 480}});
    Input::Push(PointerUp{0, {270, 480}});
    Frames(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(button->isPressed());
    // Set back to 1 so the remaining checks share one expected value: any unwanted click from here
    // on shows up as 2.
    clicks = 1;
    // Pressed on it, released elsewhere: no click.
    Pointer({270, 480}, true);
    EXPECT_TRUE(button->isPressed());
    EXPECT_NE(img->tint, Color::White()) << "pressed tint";
    Pointer({20, 20}, true);
    Pointer({20, 20}, false);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button->isPressed());
    // Pressed elsewhere, released on it: no click.
    Pointer({20, 20}, true);
    // The pointer slides onto the button while held. Being over it at release is not enough, as
    // the press must have started there too.
    Pointer({270, 480}, true);
    Pointer({270, 480}, false);
    EXPECT_EQ(clicks, 1);
    // Not interactable: nothing, and the disabled tint.
    button->SetInteractable(false);
    Tap({270, 480});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(img->tint, button->colors.disabledColor);
    // A canvas group above can switch it off too.
    button->SetInteractable(true);
    // The button itself is interactable again, so it is the group on the canvas alone that blocks
    // this tap.
    canvasGo->AddComponent<CanvasGroup>()->interactable = false;
    Tap({270, 480});
    EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ClickOnAChildReachesTheButtonAbove) {
    auto* img = ImageAt("Button", {0, 0}, {300, 150});
    auto* button = img->gameObject()->AddComponent<Button>();
    // The label covers the tapped point and is a raycast target by default, so it takes the hit
    // itself. The click has to travel up the hierarchy to find the Button on its parent.
    ImageAt("Label", {0, 0}, {200, 60}, img->transform());
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    Tap({270, 480});
    EXPECT_EQ(clicks, 1);
}

// Records the calls it gets by name, with a prefix for the method and the argument after it, so
// one vector shows both order and content.
class Receiver final : public Behaviour {
public:
    std::vector<std::string> got;
    void Awake() override {
        RegisterMessage("OnXPressed", [this](const std::string& a) { got.push_back("x:" + a); });
        RegisterMessage("OnRarityChanged",
                        [this](const std::string& a) { got.push_back("r:" + a); });
    }
};

TEST_F(EventSystemTest, BoundCallsReachNamedMethods) {
    auto* target = GameObject::Create("Store")->AddComponent<Receiver>();
    auto* img = ImageAt("Close", {0, 0}, {100, 100});
    auto* button = img->gameObject()->AddComponent<Button>();
    button->onClickCalls.push_back({target->gameObject(), "OnXPressed", "", false});
    // A missing method must not keep the valid call beside it from running. It is met on both
    // taps, yet one report is expected.
    button->onClickCalls.push_back({target->gameObject(), "NoSuchMethod", "", false});
    Tap({270, 480});
    Tap({270, 480});
    EXPECT_EQ(target->got, (std::vector<std::string>{"x:", "x:"}));
    EXPECT_EQ(CountLines("NoSuchMethod"), 1) << "a broken binding is reported once";
}

TEST_F(EventSystemTest, TogglesInAGroupActLikeTabs) {
    auto* groupGo = GameObject::Create("Tabs", canvasGo->transform());
    groupGo->AddComponent<RectTransform>();
    auto* group = groupGo->AddComponent<ToggleGroup>();
    auto* receiver = GameObject::Create("Page")->AddComponent<Receiver>();
    auto makeTab = [&](const char* name, float x, bool on, const char* arg) {
        auto* img = ImageAt(name, {x, 0}, {200, 100});
        auto* check = ImageAt("Check", {0, 0}, {50, 50}, img->transform());
        auto* t = img->gameObject()->AddComponent<Toggle>();
        t->graphic = check;
        t->group = group;
        // Sets the starting state silently, so the receiver's list begins empty and holds just the
        // changes made later.
        t->SetIsOnWithoutNotify(on);
        t->onValueChangedCalls.push_back({receiver->gameObject(), "OnRarityChanged", arg, false});
        // The group field is assigned after the toggle was added, so the tab is registered by
        // hand.
        group->Register(t);
        return t;
    };
    Toggle* common = makeTab("Common", -300, true, "0");
    Toggle* rare = makeTab("Rare", 300, false, "1");
    BillowTest::EventWatcher rareEvents(rare->onValueChanged);
    Frames(1);
    Tap({270 + 150, 480});  // the rare tab
    EXPECT_TRUE(rare->isOn());
    EXPECT_FALSE(common->isOn());
    EXPECT_FALSE(common->graphic->enabled()) << "the check mark hides";
    EXPECT_TRUE(rareEvents.FiredOnceWith(true));
    Tap({270 + 150, 480});  // clicking the open tab keeps it open
    EXPECT_TRUE(rare->isOn());
    // Turning off the open tab is refused and raises no event, which is why the list checked below
    // has no entry for it.
    rare->SetIsOn(false);  // and code cannot leave the group with none on
    EXPECT_TRUE(rare->isOn());
    common->SetIsOn(true);
    EXPECT_FALSE(rare->isOn());
    // As with any group: the one switched off hears it before the one switched on.
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"r:0", "r:1", "r:1", "r:0"}));

    rare->SetInteractable(false);
    Tap({270 + 150, 480});
    EXPECT_FALSE(rare->isOn()) << "a disabled tab ignores clicks";
}

TEST_F(EventSystemTest, SliderFollowsThePointer) {
    // 400 canvas units are 200 pixels, so the slider runs from x = 170 to x = 370.
    auto* img = ImageAt("Slider", {0, 0}, {400, 40});
    auto* fill = Element("Fill", {0, 0}, {0, 0}, img->transform());
    auto* slider = img->gameObject()->AddComponent<Slider>();
    slider->fillRect = fill;
    slider->minValue = 0;
    slider->maxValue = 10;
    slider->wholeNumbers = true;
    float last = -1;
    slider->onValueChanged.Add([&](float v) { last = v; });
    Pointer({270 - 100, 480}, true);  // left edge
    EXPECT_EQ(slider->value(), 0);
    Pointer({270 - 100 + 70, 480}, true);  // past the threshold: drags
    // (320 - 170) / 200 = 0.75, which is 7.5 on a range of 0 to 10 and rounds to 8. The fill
    // anchor follows the rounded value, hence 0.8 and not 0.75.
    Pointer({270 + 50, 480}, true);
    Pointer({270 + 50, 480}, false);
    EXPECT_EQ(slider->value(), 8) << "three quarters, rounded";
    EXPECT_EQ(last, 8);
    EXPECT_NEAR(fill->anchorMax.x, 0.8f, 1e-5);
    slider->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider->value(), 8) << "NaN is refused";
    // Out of range values are clamped to maxValue, whereas NaN above leaves the old value in
    // place.
    slider->SetValue(99);
    EXPECT_EQ(slider->value(), 10);
}

// Records the drag notifications, as the store's paged view listens to them.
class DragProbe final : public Behaviour,
                        public IInitializePotentialDragHandler,
                        public IEndDragHandler {
public:
    int mayBegin = 0, ended = 0;
    Vector2 velocityAtEnd;
    Ref<ScrollRect> scroll;
    void OnInitializePotentialDrag(PointerEventData&) override { ++mayBegin; }
    // Reads the velocity inside the end notification, because later frames slow it down or, with a
    // deceleration rate of 0, have cleared it by the time a test could look.
    void OnEndDrag(PointerEventData&) override {
        ++ended;
        if (scroll) velocityAtEnd = scroll->velocity();
    }
};

class ScrollTest : public UITest::UIFixture {
protected:
    // The view is 1000 units wide and shows x 20 to 520 in pixels. The content is anchored and
    // pivoted at its left edge, so anchored x = 0 shows its start and -2000 its far end. The
    // closing frame lets the layout settle before a test drags anything.
    void SetUp() override {
        UIFixture::SetUp();
        auto* view = ImageAt("Scroll View", {0, 0}, {1000, 600});
        view->gameObject()->AddComponent<RectMask2D>();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        content = Element("Content", {0, 0}, {3000, 600}, view->transform());
        content->anchorMin = content->anchorMax = {0, 0.5f};
        content->pivot = {0, 0.5f};
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        scroll->vertical = false;
        probe = view->gameObject()->AddComponent<DragProbe>();
        probe->scroll = scroll;
        Frames(1);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    DragProbe* probe = nullptr;
};

TEST_F(ScrollTest, DragMovesTheContentAndMeasuresVelocity) {
    // 100 px to the left over 10 frames: 200 canvas units in 1/6 s.
    Drag({400, 480}, {300, 480}, 10);
    EXPECT_EQ(probe->mayBegin, 1);
    EXPECT_EQ(probe->ended, 1);
    // 200 units in 1/6 s is 1200 units/s. The bounds are wide because the measured value is
    // smoothed and lags behind the pointer.
    EXPECT_LT(probe->velocityAtEnd.x, -600) << "towards -1200 units/s, smoothed";
    EXPECT_GT(probe->velocityAtEnd.x, -1300);
    EXPECT_EQ(probe->velocityAtEnd.y, 0);
    float after = content->anchoredPosition().x;
    EXPECT_LT(after, -180);
    // Inertia: it glides on, slowing down, then stops.
    Frames(10);
    float glided = content->anchoredPosition().x;
    EXPECT_LT(glided, after - 20);
    // Long enough for the glide to end. The velocity must reach exactly 0, not just become small,
    // or the position would keep creeping.
    Frames(400);
    EXPECT_EQ(scroll->velocity().x, 0);
    float stopped = content->anchoredPosition().x;
    Frames(5);
    EXPECT_EQ(content->anchoredPosition().x, stopped);
}

TEST_F(ScrollTest, NoDecelerationStopsDeadOnRelease) {
    scroll->decelerationRate = 0;
    Drag({400, 480}, {300, 480}, 10);
    EXPECT_LT(probe->velocityAtEnd.x, -600) << "the release velocity is still reported";
    float released = content->anchoredPosition().x;
    Frames(3);
    EXPECT_EQ(scroll->velocity().x, 0);
    EXPECT_NEAR(content->anchoredPosition().x, released, 1e-3);
}

TEST_F(ScrollTest, ElasticSpringsBackInsideTheBounds) {
    // Pull right past the start: the content over-stretches, less than the pointer moved.
    Drag({300, 480}, {450, 480}, 10);
    float stretched = content->anchoredPosition().x;
    EXPECT_GT(stretched, 10);
    EXPECT_LT(stretched, 300) << "rubber band";
    Frames(120);
    EXPECT_NEAR(content->anchoredPosition().x, 0, 1.0);
    EXPECT_NEAR(scroll->normalizedPosition().x, 0, 1e-3);

    scroll->movementType = ScrollRect::MovementType::Clamped;
    Drag({300, 480}, {450, 480}, 10);
    EXPECT_NEAR(content->anchoredPosition().x, 0, 1e-3) << "clamped never leaves";
}

TEST_F(ScrollTest, StopMovementAndNormalizedPosition) {
    scroll->SetNormalizedPosition({1, 0});
    EXPECT_NEAR(content->anchoredPosition().x, -2000, 0.01) << "3000 wide in a 1000 view";
    scroll->SetNormalizedPosition({0.5f, 0});
    EXPECT_NEAR(content->anchoredPosition().x, -1000, 0.01);
    // Starts from the middle of the range, with 1000 units free on either side, so it is
    // StopMovement and not an edge that halts the content.
    scroll->SetVelocity({-500, 0});
    Frames(1);
    EXPECT_NE(scroll->velocity().x, 0);
    scroll->StopMovement();
    float at = content->anchoredPosition().x;
    Frames(3);
    EXPECT_EQ(content->anchoredPosition().x, at);
}

TEST_F(ScrollTest, SwipeOverAButtonDoesNotClickIt) {
    auto* img = ImageAt("Tile", {-1200, 0}, {300, 300}, content->transform());
    auto* button = img->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    UISystem::UpdateLayout();
    // The layout pass above is needed first, since the tile's screen rectangle is worked out
    // there.
    Vector2 tile = img->rectTransform()->ScreenRect().center();
    // The tile travels along with the pointer, so press and release both happen over the button.
    // Only the drag in between tells this from a click.
    Drag(tile, tile + Vector2{-60, 0}, 6);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(probe->ended, 1);
    // The centre is read again because the swipe has moved the tile.
    Tap(img->rectTransform()->ScreenRect().center());
    EXPECT_EQ(clicks, 1) << "a tap still clicks";
}

TEST_F(ScrollTest, ClippedPartsAreNeitherDrawnNorHit) {
    // Its centre lies 4000 units from the content's left edge, which is x = 2020 in pixels, far
    // past the view's right edge at 520.
    auto* img = ImageAt("Far Tile", {2500, 0}, {300, 300}, content->transform());
    UISystem::UpdateLayout();
    Vector2 c = img->rectTransform()->ScreenRect().center();
    for (auto& h : EventSystem::RaycastAll(c)) EXPECT_NE(h.graphic, img);
    RenderFrame f;
    UISystem::Instance().BuildOverlay(f);
    // Clipping must show in the geometry too: no vertex may lie outside the view's 20 to 520
    // pixels, apart from rounding.
    for (const UIVertex& v : f.uiVertices) {
        EXPECT_GE(v.position.x, 270 - 250 - 0.01f);
        EXPECT_LE(v.position.x, 270 + 250 + 0.01f);
    }
}

}  // namespace

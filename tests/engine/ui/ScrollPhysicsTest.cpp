#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/PageSnap.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UITestSupport.h"

using namespace Engine;

namespace {

struct ReleaseCase {
    const char* name;
    float offset, flick;
    int page, expected;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class PageAfterRelease : public ::testing::TestWithParam<ReleaseCase> {};

// Three pages in a view 540 px wide: a quarter is 135 px.
TEST_P(PageAfterRelease, ChoosesTheNeighbourPastAQuarter) {
    const ReleaseCase& c = GetParam();
    EXPECT_EQ(PageSnap::PageAfterRelease(c.offset, c.flick, c.page, 3, 540), c.expected);
}

const ReleaseCase kReleases[] = {
    {"StillOnCentre", 0, 0, 1, 1},
    {"DraggedJustUnderAQuarter", 134, 0, 1, 1},
    {"DraggedPastAQuarterLeft", 136, 0, 1, 2},
    {"DraggedPastAQuarterRight", -136, 0, 1, 0},
    {"ShortDragWithAFlick", 40, 200, 1, 2},  // 40 + 0.5 × 200 = 140
    {"FlickAgainstTheDrag", 150, -100, 1, 1},
    {"NoPageBeforeTheFirst", -500, 0, 0, 0},
    {"NoPageAfterTheLast", 500, 0, 2, 2},
    {"FarDragMovesOnlyOnePage", 2000, 5000, 0, 1},
    {"NaNFlickKeepsThePage", 300, std::nanf(""), 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Pages, PageAfterRelease, ::testing::ValuesIn(kReleases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageSnapStep, ApproachesExponentiallyAndNeverOvershoots) {
    // At 60 frames a second each frame closes 8/60 of the gap.
    float offset = 300;
    for (int i = 0; i < 60; ++i) offset -= PageSnap::Step(offset, 1.0f / 60, false);
    EXPECT_NEAR(offset, 300 * std::pow(1 - 8.0f / 60, 60), 0.01f);
    EXPECT_GT(offset, 0);
    EXPECT_EQ(PageSnap::Step(300, 1.0f / 60, true), 300) << "instant";
    // A long frame lands on the page instead of swinging past it.
    for (float dt : {0.2f, 0.5f, 3.0f}) EXPECT_EQ(PageSnap::Step(300, dt, false), 300) << dt;
    EXPECT_EQ(PageSnap::Step(300, 0, false), 0);
    EXPECT_EQ(PageSnap::Step(300, -1, false), 0);
}

struct InertiaCase {
    const char* name;
    float velocity, deceleration;
    bool inertia;
};
void PrintTo(const InertiaCase& c, std::ostream* os) {
    *os << c.name;
}

class ScrollInertia : public UITest::UIFixture,
                      public ::testing::WithParamInterface<InertiaCase> {};

// After a release the view keeps moving at v × rate^t: position and velocity follow the
// hand-computed series step by step, and it comes to rest below 1 unit per second.
TEST_P(ScrollInertia, GlidesAsTheDecelerationSays) {
    const InertiaCase& c = GetParam();
    auto* scroll = UIFactory::CreateScrollView(canvasGo->transform(), "View", {0, 0}, {1000, 600},
                                               {3000, 600});
    scroll->movementType = ScrollRect::MovementType::Unrestricted;
    scroll->inertia = c.inertia;
    scroll->decelerationRate = c.deceleration;
    UISystem::UpdateLayout();
    RectTransform* content = scroll->content.Get();
    const float x0 = content->anchoredPosition().x, dt = 1.0f / 60;
    scroll->SetVelocity({c.velocity, 0});
    double v = c.velocity, x = x0;
    for (int i = 0; i < 30; ++i) {
        scroll->Step(dt);
        if (!c.inertia) {
            v = 0;
        } else {
            v *= std::pow(double(c.deceleration), double(dt));
            if (std::fabs(v) < 1) v = 0;
            x += v * dt;
        }
        ASSERT_NEAR(scroll->velocity().x, v, 1e-2 * std::max(1.0, std::fabs(v))) << i;
        ASSERT_NEAR(content->anchoredPosition().x, x, 0.05) << i;
    }
    for (int i = 0; i < 2000 && scroll->velocity().x != 0; ++i) scroll->Step(dt);
    EXPECT_EQ(scroll->velocity().x, 0) << "comes to rest";
    const float rest = content->anchoredPosition().x;
    scroll->Step(dt);
    EXPECT_EQ(content->anchoredPosition().x, rest);
}

const InertiaCase kInertia[] = {
    {"Glides", -1200, 0.135f, true},     {"GlidesRight", 800, 0.135f, true},
    {"SlowsFast", -1200, 0.01f, true},   {"NoDecelerationStopsDead", -1200, 0, true},
    {"NoInertia", -1200, 0.135f, false},
};
INSTANTIATE_TEST_SUITE_P(Release, ScrollInertia, ::testing::ValuesIn(kInertia),
                         [](const auto& info) { return std::string(info.param.name); });

// A paged row driven as the store drives its sub-pages: inertia on, no deceleration, and
// every frame without a drag the view is stopped and the row glides to the page on view.
class PagedRow final : public Behaviour,
                       public IInitializePotentialDragHandler,
                       public IEndDragHandler {
public:
    Ref<ScrollRect> scroll;
    int page = 0, pageCount = 3;
    bool dragging = false, released = false;
    float flick = 0;

    float PageCentre(int i) { return scroll->content->ScreenRect().x + (i + 0.5f) * 540; }
    void OnInitializePotentialDrag(PointerEventData&) override { dragging = true; }
    void OnEndDrag(PointerEventData&) override {
        dragging = false;
        released = true;
        flick = -scroll->velocity().x * 0.5f;  // canvas units to screen pixels
    }
    void Start() override {
        scroll->inertia = true;
        scroll->decelerationRate = 0;
    }
    void Update() override {
        if (dragging) return;
        scroll->SetVelocity({});
        scroll->StopMovement();
        float offset = PageSnap::Offset(270, PageCentre(page));
        if (released) {
            page = PageSnap::PageAfterRelease(offset, flick, page, pageCount, 540);
            released = false;
            offset = PageSnap::Offset(270, PageCentre(page));
        }
        Transform* row = scroll->content->transform();
        Vector3 p = row->position();
        row->SetPosition({p.x + PageSnap::Step(offset, Time::deltaTime(), false), p.y, p.z});
    }
};

class PagedScrollTest : public UITest::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        scroll = UIFactory::CreateScrollView(canvasGo->transform(), "Pages", {0, 0}, {1080, 600},
                                             {3 * 1080, 600});
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        row = scroll->gameObject()->AddComponent<PagedRow>();
        row->scroll = scroll;
        Frames(1);
    }
    float Centred(int i) { return std::fabs(row->PageCentre(i) - 270); }
    ScrollRect* scroll = nullptr;
    PagedRow* row = nullptr;
};

TEST_F(PagedScrollTest, SlowShortDragSnapsBackAndAFlickTurnsThePage) {
    ASSERT_LT(Centred(0), 0.5f);
    // 100 px left over two seconds: under a quarter and too slow to flick past it.
    Drag({400, 480}, {300, 480}, 120);
    EXPECT_EQ(row->page, 0);
    Frames(60);
    EXPECT_LT(Centred(0), 0.5f) << "back on the first page";
    // 60 px left in three frames: a flick of about 0.5 × 1200 px/s turns the page.
    Drag({400, 480}, {340, 480}, 3);
    EXPECT_EQ(row->page, 1);
    Frames(60);
    EXPECT_LT(Centred(1), 0.5f) << "the second page glides to the centre";
    EXPECT_EQ(scroll->velocity().x, 0) << "the row, not the view's inertia, moves it";
    // A long drag right past two pages still turns only one.
    Drag({100, 480}, {500, 480}, 20);
    EXPECT_EQ(row->page, 0);
}

}  // namespace

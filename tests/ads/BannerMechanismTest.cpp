// The banner strip: the rotation of own and network banners by "XpigBannerInterval" and
// "BannerRefreshTime", the banner taken down around every full-screen advert and put back
// after it, and a network banner kept from showing over an own one.

#include <thread>

#include "MechanismFixture.h"
#include "ads/BannerMechanism.h"

using Game::BannerMechanism;
using Tessaro::HyperCasual::VELMORA;

namespace {

class BannerMechanismTest : public AdsTest::MechanismFixture {
protected:
    BannerMechanism* Make(bool withProvider = true) {
        auto* m = Engine::GameObject::Create("BannerMechanism")->AddComponent<BannerMechanism>();
        if (withProvider) m->SetAdsProvider(&provider);
        return m;
    }
    // The source of every banner put up, in order ("own", "network", "none").
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const auto& r : LogRecords("banner_mechanism"))
            if (r["action"] == "show") out.push_back(r.value("source", ""));
        return out;
    }
};

struct RotationCase {
    const char* name;
    nlohmann::json remote;
    float seconds;  // how long the strip runs
    std::vector<std::string> expected;
    int warnings;  // parse warnings logged
};

class BannerRotation : public BannerMechanismTest,
                       public ::testing::WithParamInterface<RotationCase> {};

const RotationCase kRotation[] = {
    {"OwnEveryThirdEveryThirtySeconds",
     {{"XpigBannerInterval", "3"}, {"BannerRefreshTime", "30"}},
     100,
     {"own", "network", "network", "own"},
     0},
    // Network only: the adapter refreshes its own banner; this class reloads nothing.
    {"NoParameterNetworkOnly", nlohmann::json::object(), 100, {"network"}, 0},
    {"ZeroNetworkOnly", {{"XpigBannerInterval", "0"}}, 100, {"network"}, 0},
    {"NotANumberNetworkOnlyWithAWarning", {{"XpigBannerInterval", "abc"}}, 100, {"network"}, 1},
    {"MinusOneNetworkOnlyButReloaded",
     {{"XpigBannerInterval", "-1"}},
     50,
     {"network", "network", "network"},
     0},
    {"RefreshZeroIsTwentySeconds",
     {{"XpigBannerInterval", "1"}, {"BannerRefreshTime", "0"}},
     50,
     {"own", "own", "own"},
     0},
    {"RefreshNotANumberIsTwentySecondsWithAWarning",
     {{"XpigBannerInterval", "1"}, {"BannerRefreshTime", "soon"}},
     50,
     {"own", "own", "own"},
     3},  // the warning comes with every banner put up
    {"RefreshNegativeIsTwentySeconds",
     {{"XpigBannerInterval", "1"}, {"BannerRefreshTime", "-3"}},
     50,
     {"own", "own", "own"},
     1},
    // A tiny refresh time would flip the strip every frame: clamped to the least allowed.
    {"RefreshTinyIsClamped",
     {{"XpigBannerInterval", "2"}, {"BannerRefreshTime", "0.01"}},
     11,
     {"own", "network", "own"},
     1},
};

TEST_P(BannerRotation, RunsTheBannersThePacingNames) {
    const RotationCase& c = GetParam();
    Remote(c.remote);
    auto* m = Make();
    m->ShowBanner();
    RunFrames(static_cast<int>(c.seconds * 60));
    EXPECT_EQ(Shown(), c.expected);
    EXPECT_EQ(CountProblems("BannerRefreshTime") + CountProblems("parse error"), c.warnings);
    EXPECT_TRUE(m->bannerOnScreen());
}

INSTANTIATE_TEST_SUITE_P(Cases, BannerRotation, ::testing::ValuesIn(kRotation),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BannerMechanismTest, ShowingAgainWhileUpChangesNothing) {
    auto* m = Make();
    m->ShowBanner();
    m->ShowBanner();
    EXPECT_EQ(m->count(), 1);
    EXPECT_EQ(provider.bannerShows, 1);
}

// Each of the facade's five ends of a full-screen advert brings the banner back, with the
// game's wish untouched; a banner asked for during the advert comes up after it.
TEST_F(BannerMechanismTest, TakenDownAroundEveryFullscreenAdvertAndBackAfter) {
    auto* m = Make();
    m->ShowBanner();
    for (Engine::Event<>* end :
         {&VELMORA::InterstitialCloseEvent, &VELMORA::InterstitialFailEvent,
          &VELMORA::VideoCancelEvent, &VELMORA::VideoFailEvent, &VELMORA::VideoSuccessEvent}) {
        const int shows = provider.bannerShows;
        m->FullscreenAdShowed();
        EXPECT_FALSE(m->bannerOnScreen());
        EXPECT_TRUE(m->bannerShouldBeShowed());
        m->ShowBanner();
        EXPECT_FALSE(m->bannerOnScreen()) << "not over a full-screen advert";
        end->Invoke();
        EXPECT_TRUE(m->bannerOnScreen());
        EXPECT_EQ(provider.bannerShows, shows + 1);
    }
    // The game's own hide is kept through a full-screen advert.
    m->HideBanner(true);
    m->FullscreenAdShowed();
    VELMORA::VideoSuccessEvent.Invoke();
    EXPECT_FALSE(m->bannerOnScreen());
    // A banner first asked for during an advert appears after it.
    m->FullscreenAdShowed();
    m->ShowBanner();
    VELMORA::InterstitialCloseEvent.Invoke();
    EXPECT_TRUE(m->bannerOnScreen());
}

// The facade's events may come from an advert network's thread: the mechanism touches nothing
// there and handles them on the main thread.
TEST_F(BannerMechanismTest, AnEndReportedOffTheMainThreadIsHandledOnIt) {
    auto* m = Make();
    m->ShowBanner();
    m->FullscreenAdShowed();
    const int shows = provider.bannerShows;
    std::thread([] { VELMORA::VideoSuccessEvent.Invoke(); }).join();
    EXPECT_FALSE(m->bannerOnScreen());
    EXPECT_EQ(provider.bannerShows, shows);
    RunFrames(1);
    EXPECT_TRUE(m->bannerOnScreen());
    EXPECT_EQ(provider.bannerShows, shows + 1);
}

TEST_F(BannerMechanismTest, ANetworkBannerOverAnOwnOneIsTakenDown) {
    Remote({{"XpigBannerInterval", "2"}});
    auto* m = Make();
    int ownShown = 0;
    Engine::ScopedConnection c = m->BannerShowedEvent().Add([&] { ++ownShown; });
    m->ShowBanner();
    ASSERT_TRUE(m->xpigOnScreen());
    ASSERT_EQ(ownMade.size(), 1u);
    EXPECT_EQ(lastUnit, Talvane::CrossPromo::AdUnit::Banner);
    ownMade[0]->Shown.Invoke();
    EXPECT_EQ(ownShown, 1);
    const int hides = provider.bannerHides;
    provider.BannerShowEvent.Invoke();
    EXPECT_EQ(provider.bannerHides, hides + 1);
}

// An own banner is hidden for reuse until it has been up longer than the refresh time in all,
// then destroyed at its next hide and replaced by a fresh one.
TEST_F(BannerMechanismTest, OwnBannerReusedThenReplaced) {
    Remote({{"XpigBannerInterval", "1"}, {"BannerRefreshTime", "30"}});
    auto* m = Make();
    m->ShowBanner();
    RunFrames(10 * 60);
    m->HideBanner(true);
    m->ShowBanner();
    ASSERT_EQ(ownMade.size(), 1u) << "reused";
    EXPECT_EQ(ownMade[0]->hides, 1);
    EXPECT_EQ(ownMade[0]->shows, 2);
    RunFrames(35 * 60);  // the refresh at 40 s: up for 40 s in all
    EXPECT_EQ(ownMade[0]->destroys, 1);
    EXPECT_EQ(ownMade.size(), 2u);
    EXPECT_TRUE(m->holdsOwnBanner());
    // No own banner to be had: the strip stays empty until the next refresh.
    ownAvailable = false;
    RunFrames(31 * 60);
    EXPECT_TRUE(m->bannerOnScreen());
    EXPECT_EQ(ownMade[1]->destroys, 1);
    EXPECT_EQ(Shown().back(), "none");
}

TEST_F(BannerMechanismTest, WithoutAnAdapterNetworkTurnsShowNothing) {
    auto* m = Make(false);
    m->ShowBanner();
    EXPECT_FALSE(m->bannerOnScreen());
    EXPECT_EQ(m->count(), 0);
    EXPECT_TRUE(m->bannerShouldBeShowed());
    EXPECT_EQ(BannerMechanism::Instance(), m);
}

}  // namespace

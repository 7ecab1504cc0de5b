// The interstitial mix: network or own interstitial by "XpigInterstitialInterval", readiness,
// and the one set of events both kinds of advert report through.

#include "MechanismFixture.h"
#include "ads/InterstitialMechanism.h"

using Game::InterstitialMechanism;

namespace {

struct MixCase {
    const char* name;
    const char* parameter;  // "" for none
    // One character per request: network ready, own interstitial available ('1' or '0').
    const char* network;
    const char* own;
    // One per request: 'n' network, 'o' own, 'f' failure at the end of the frame.
    const char* expected;
    int counterAfter;
};

const MixCase kMix[] = {
    {"NetworkOnlyByDefault", "", "101", "111", "nfn", 2},
    {"NotANumberIsNetworkOnly", "abc", "0", "1", "f", 0},
    {"ZeroOwnWhenTheNetworkHasNone", "0", "1010", "1111", "nono", 0},
    {"ZeroAndNothingAnywhere", "0", "0", "0", "f", 0},
    {"OneOwnWheneverOneCanBeHad", "1", "111", "101", "ono", 0},
    // An own turn without an own interstitial shows the network's and raises the counter to 2,
    // so the next request is an own turn again.
    {"TwoAlternatesAndCatchesUp", "2", "11111", "01001", "nonno", 0},
    {"ThreeBothAlwaysReady", "3", "111111", "111111", "nnonno", 0},
    {"ThreeOwnStandsInForTheNetwork", "3", "0", "1", "o", 0},
};

class InterstitialMix : public AdsTest::MechanismFixture,
                        public ::testing::WithParamInterface<MixCase> {};

TEST_P(InterstitialMix, ShowsWhatTheMixNames) {
    const MixCase& c = GetParam();
    if (*c.parameter) Remote({{InterstitialMechanism::kParameter, c.parameter}});
    ownAvailable = c.own[0] == '1';
    auto* m =
        Engine::GameObject::Create("InterstitialMechanism")->AddComponent<InterstitialMechanism>();
    m->Initialize();
    m->SetAdsProvider(&provider);
    int closes = 0, fails = 0;
    Engine::ScopedConnection a = m->InterstitialCloseEvent.Add([&] { ++closes; });
    Engine::ScopedConnection b = m->InterstitialFailEvent.Add([&] { ++fails; });
    std::string shown;
    for (size_t i = 0; c.expected[i]; ++i) {
        provider.interstitialReady = c.network[i] == '1';
        ownAvailable = c.own[i] == '1';
        const int networkBefore = provider.interstitialShows;
        const int ownBefore = OwnShows();
        const int failsBefore = fails;
        m->ShowInterstitial("default");
        EXPECT_EQ(fails, failsBefore) << "a failure never comes from inside the request";
        if (provider.interstitialShows > networkBefore) {
            shown += 'n';
            provider.EndOfAdEvent.Invoke();
        } else if (OwnShows() > ownBefore) {
            shown += 'o';
            ownMade.back()->Hidden.Invoke();
        }
        RunFrames(1);
        if (fails > failsBefore) shown += 'f';
    }
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(m->normalAdsCounter(), c.counterAfter);
    EXPECT_EQ(closes, static_cast<int>(std::count(shown.begin(), shown.end(), 'n') +
                                       std::count(shown.begin(), shown.end(), 'o')));
    for (const auto& ad : ownMade) {
        if (ad->shows) {
            EXPECT_EQ(ad->destroys, 1) << "an own interstitial is dropped after it closed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InterstitialMix, ::testing::ValuesIn(kMix),
                         [](const auto& info) { return std::string(info.param.name); });

class InterstitialMechanismTest : public AdsTest::MechanismFixture {
protected:
    InterstitialMechanism* Make() {
        auto* m = Engine::GameObject::Create("InterstitialMechanism")
                      ->AddComponent<InterstitialMechanism>();
        m->Initialize();
        m->SetAdsProvider(&provider);
        return m;
    }
};

// Network only: an own interstitial the show would not use does not make it "ready" (the facade
// would take the banner down and the game would wait for an advert that never comes).
TEST_F(InterstitialMechanismTest, ReadinessFollowsTheMix) {
    provider.interstitialReady = false;
    auto* m = Make();
    EXPECT_FALSE(m->IsInterstitialReady("default"));
    EXPECT_EQ(ownRequests, 0);
    Remote({{InterstitialMechanism::kParameter, "0"}});
    EXPECT_TRUE(m->IsInterstitialReady("default"));
    EXPECT_TRUE(m->holdsOwnInterstitial());
    EXPECT_EQ(lastUnit, Talvane::CrossPromo::AdUnit::Interstitial);
    ownAvailable = false;
    EXPECT_TRUE(m->IsInterstitialReady("default")) << "the held one still counts";
    provider.interstitialReady = true;
    Remote({{InterstitialMechanism::kParameter, "-1"}});
    EXPECT_TRUE(m->IsInterstitialReady("default"));
}

TEST_F(InterstitialMechanismTest, ParameterReadAfterEveryFetch) {
    auto* m = Make();
    EXPECT_EQ(m->cpInterstitialInterval(), -1);
    Remote({{InterstitialMechanism::kParameter, "2"}});
    EXPECT_EQ(m->cpInterstitialInterval(), 2);
    EXPECT_TRUE(m->holdsOwnInterstitial()) << "an own interstitial is loaded ahead of its turn";
    Remote({{InterstitialMechanism::kParameter, ""}});
    EXPECT_EQ(m->cpInterstitialInterval(), 2) << "empty changes nothing";
    Remote({{InterstitialMechanism::kParameter, "abc"}});
    EXPECT_EQ(m->cpInterstitialInterval(), -1);
    Remote({{InterstitialMechanism::kParameter, " 3 "}});
    EXPECT_EQ(m->cpInterstitialInterval(), 3);
}

TEST_F(InterstitialMechanismTest, BothKindsReportThroughTheSameEvents) {
    Remote({{InterstitialMechanism::kParameter, "1"}});
    auto* m = Make();
    std::vector<std::string> seen;
    std::vector<Engine::ScopedConnection> c;
    c.emplace_back(m->InterstitialCloseEvent.Add([&] { seen.push_back("close"); }));
    c.emplace_back(m->InterstitialFailEvent.Add([&] { seen.push_back("fail"); }));
    c.emplace_back(m->InterstitialClickEvent.Add([&] { seen.push_back("click"); }));
    c.emplace_back(
        m->InterstitialDisplayEvent.Add([&](std::string p) { seen.push_back("display " + p); }));

    m->ShowInterstitial("level_end");
    ASSERT_EQ(ownMade.size(), 1u);
    auto own = ownMade.back();
    own->Shown.Invoke();
    own->Clicked.Invoke();
    own->Hidden.Invoke();
    EXPECT_FALSE(m->holdsOwnInterstitial());
    EXPECT_EQ(own->destroys, 1);
    own->Hidden.Invoke();  // a dropped advert is no longer heard

    m->ShowInterstitial("level_end");
    ownMade.back()->ShowFailed.Invoke();

    ownAvailable = false;
    m->ShowInterstitial("store");
    provider.InterstitialDisplayEvent.Invoke("store");
    provider.InterstitialClickedEvent.Invoke();
    provider.EndOfAdEvent.Invoke();
    provider.AdFailEvent.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{"display level_end", "click", "close", "fail",
                                              "display store", "click", "close", "fail"}));

    // The adapter given again: still one report per outcome.
    m->SetAdsProvider(&provider);
    seen.clear();
    provider.EndOfAdEvent.Invoke();
    EXPECT_EQ(seen, std::vector<std::string>{"close"});
}

}  // namespace

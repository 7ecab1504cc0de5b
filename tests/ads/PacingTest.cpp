// Interstitial pacing: which level changes offer an interstitial, by countdown of level changes
// or by timer, with the new-player delay, the stored countdown, the switches that turn
// interstitials off, and values that are out of range or not numbers.

#include <optional>

#include "AdsFixture.h"

using Game::ADManager;

namespace {

struct PacingCase {
    const char* name;
    std::map<std::string, std::string> remote;  // empty: the configuration never arrives
    std::optional<int> storedInterval;          // "InterstitialInterval" from an earlier launch
    int level;
    float secondsBetween;  // real seconds before each trigger
    // One character per trigger: 'x' an interstitial is shown, '.' none.
    const char* expected;
    bool noAds = false;
    bool ready = true;
    std::optional<int> storedAfter;  // "InterstitialInterval" after the triggers (-1: never stored)
    int levelAtStart = -1;           // the level when the configuration arrives (-1: `level`)
};

const std::map<std::string, std::string> kInterval2FirstShow3 = {
    {"interstitial_display_type", "interval"},
    {"interstitial_interval", "2"},
    {"interstitial_first_show_at_placement", "3"}};

const PacingCase kCases[] = {
    // A fresh install (level 0 when the configuration arrives), level 1 or more at every trigger.
    {"IntervalTwoWithNewPlayerDelayThree",
     kInterval2FirstShow3,
     {},
     1,
     0,
     "..x.x",
     false,
     true,
     2,
     0},
    {"IntervalThreeEveryThirdLevel",
     {{"interstitial_interval", "3"}},
     {},
     1,
     0,
     "..x..x",
     false,
     true,
     3},
    {"TutorialLevelCountsDownButNeverShows",
     {{"interstitial_interval", "2"}},
     {},
     0,
     0,
     "....",
     false,
     true,
     2},
    {"NoAdsNeitherShowsNorCounts",
     {{"interstitial_interval", "2"}},
     {},
     1,
     0,
     "...",
     true,
     true,
     -1},
    {"NotReadyStillRestartsTheCountdown",
     {{"interstitial_interval", "2"}},
     {},
     1,
     0,
     "....",
     false,
     false,
     2},
    {"StoredCountdownOutlivesTheRemoteInterval",
     {{"interstitial_interval", "1"}},
     3,
     1,
     0,
     "..xx",
     false,
     true,
     1},
    {"InterstitialsSwitchedOffRemotely",
     {{"interstitial_interval", "1"}, {"interstitials_active", "false"}},
     {},
     1,
     0,
     "...",
     false,
     true,
     -1},
    {"AnythingButFalseKeepsThemOn",
     {{"interstitial_interval", "1"}, {"interstitials_active", "FALSE"}},
     {},
     1,
     0,
     "xx",
     false,
     true,
     1},
    {"ReviewModeOnTheAppVersion",
     {{"interstitial_interval", "1"}, {"review_mode", "1.4.0"}},
     {},
     1,
     0,
     "...",
     false,
     true,
     -1},
    {"ReviewModeOfAnotherVersion",
     {{"interstitial_interval", "1"}, {"review_mode", "1.3.9"}},
     {},
     1,
     0,
     "xx",
     false,
     true,
     1},
    // Without any configuration: 60 s timer, interstitials at every level change after it.
    {"DefaultTimerWithoutConfiguration", {}, {}, 1, 25, "..xx", false, true, -1},
    {"TimerThirtySeconds",
     {{"interstitial_display_type", "timer"}, {"interstitial_time_interval", "30"}},
     {},
     1,
     12,
     "..xx",
     false,
     true,
     -1},
    {"TimerOverWithNewPlayerDelayTwo",
     {{"interstitial_display_type", "timer"},
      {"interstitial_time_interval", "0"},
      {"interstitial_first_show_at_placement", "2"}},
     {},
     1,
     0,
     ".xx",
     false,
     true,
     -1,
     0},
    // The new-player delay is read only before the first level is won.
    {"NewPlayerDelayIgnoredAfterTheFirstWin",
     {{"interstitial_display_type", "timer"},
      {"interstitial_time_interval", "0"},
      {"interstitial_first_show_at_placement", "5"}},
     {},
     2,
     0,
     "xx",
     false,
     true,
     -1},
    // Values that are no numbers leave the built-in ones; out of range ones are clamped.
    {"IntervalNotANumberKeepsOne",
     {{"interstitial_interval", "abc"}},
     {},
     1,
     0,
     "xxx",
     false,
     true,
     1},
    {"IntervalBeyond32BitsKeepsOne",
     {{"interstitial_interval", "2147483648"}},
     {},
     1,
     0,
     "xxx",
     false,
     true,
     1},
    {"NegativeIntervalIsEveryLevel",
     {{"interstitial_interval", "-5"}},
     {},
     1,
     0,
     "xxx",
     false,
     true,
     0},
    {"NegativeTimerIsNoWait",
     {{"interstitial_display_type", "timer"}, {"interstitial_time_interval", "-10"}},
     {},
     1,
     0,
     "xx",
     false,
     true,
     -1},
    {"TimerNotANumberKeepsSixty",
     {{"interstitial_display_type", "timer"}, {"interstitial_time_interval", "soon"}},
     {},
     1,
     25,
     "..xx",
     false,
     true,
     -1},
    {"StoredCountdownOutOfRangeIsClamped",
     {{"interstitial_interval", "2"}},
     5000000,
     1,
     0,
     ".",
     false,
     true,
     999},
};

class PacingTable : public AdsTest::AdsFixture, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(PacingTable, ShowsAtTheLevelChangesThePacingNames) {
    const PacingCase& c = GetParam();
    if (c.storedInterval) Engine::Settings::SetInt("InterstitialInterval", *c.storedInterval);
    if (c.noAds) Engine::Settings::SetInt("NoAds", 1);
    facade.interstitialReady = c.ready;
    level = c.levelAtStart >= 0 ? c.levelAtStart : c.level;
    ADManager* m = MakeManager();
    if (!c.remote.empty()) facade.Deliver(c.remote);
    level = c.level;
    std::string shown;
    for (const char* e = c.expected; *e; ++e) {
        RunFrames(static_cast<int>(c.secondsBetween * 60));
        bool s = m->OnInterstitialTrigger("default");
        shown += s ? 'x' : '.';
        if (s) facade.close.Invoke();
        RunFrames(1);
    }
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(facade.interstitialShows,
              static_cast<int>(std::count(shown.begin(), shown.end(), 'x')));
    if (c.storedAfter) {
        EXPECT_EQ(Engine::Settings::GetInt("InterstitialInterval", -1), *c.storedAfter);
    }
    // Every trigger is in the event log with its reason.
    EXPECT_EQ(LogRecords("interstitial_decision").size(), shown.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, PacingTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class PacingTest : public AdsTest::AdsFixture {};

TEST_F(PacingTest, DecisionsNameTheirReasons) {
    level = 0;
    ADManager* m = MakeManager();
    facade.Deliver(kInterval2FirstShow3);
    m->OnInterstitialTrigger("default");  // tutorial: countdowns 1 and 2
    level = 1;
    m->OnInterstitialTrigger("default");  // interval 0, new player 1
    m->OnInterstitialTrigger("default");  // both done
    auto d = LogRecords("interstitial_decision");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0]["reason"], "interval_countdown");
    EXPECT_EQ(d[1]["reason"], "first_session_countdown");
    EXPECT_EQ(d[2]["reason"], "shown");
    EXPECT_EQ(d[2]["level"], 1);
}

TEST_F(PacingTest, OutOfRangeAndUnparsableValuesAreReportedOnce) {
    level = 0;
    MakeManager();
    for (int i = 0; i < 2; ++i)
        facade.Deliver(
            {{"interstitial_interval", "-5"}, {"interstitial_first_show_at_placement", "x"}});
    auto problems = LogRecords("ads_config_problem");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0]["key"], "interstitial_first_show_at_placement");
    EXPECT_EQ(problems[1]["key"], "interstitial_interval");
    EXPECT_EQ(problems[1]["used"], 0);
    EXPECT_EQ(CountProblems("interstitial_interval"), 1);
    EXPECT_EQ(CountProblems("interstitial_first_show_at_placement"), 1);
    EXPECT_EQ(ADManager::InterstitialIntervalMax(), 0);
}

// After a rewarded video with the reset switch on, the next level change shows nothing (and
// clears the skip); the one after follows the restarted countdown.
TEST_F(PacingTest, RewardedVideoRestartsThePacingInBothModes) {
    struct Mode {
        const char* name;
        std::map<std::string, std::string> remote;
        float secondsBeforeLast;
    };
    const Mode modes[] = {
        {"interval", {{"interstitial_interval", "2"}, {"reset_interstitial_interval", "true"}}, 0},
        {"timer",
         {{"interstitial_display_type", "timer"},
          {"interstitial_time_interval", "5"},
          {"reset_interstitial_interval", "true"}},
         6}};
    for (const Mode& mode : modes) {
        for (bool rewarded : {true, false}) {
            SCOPED_TRACE(std::string(mode.name) + (rewarded ? ", video paid" : ", video failed"));
            ADManager::ResetForTesting();
            ADManager::SetFacade(&facade);
            ADManager::SetLevelSource([this] { return level; });
            Engine::Settings::DeleteAll();
            ADManager* m = MakeManager();
            facade.Deliver(mode.remote);
            RunFrames(6 * 60);
            // Run the pacing to a show, so that the countdown is spent.
            while (!m->OnInterstitialTrigger("default")) {
            }
            facade.close.Invoke();
            RunFrames(1);
            ASSERT_TRUE(m->TryPlayRewardedVideo("FailSkip"));
            facade.EndVideo(rewarded ? facade.success : facade.videoFail);
            RunFrames(2);
            EXPECT_TRUE(m->ignoreNextInterstitial);
            EXPECT_FALSE(m->OnInterstitialTrigger("default")) << "the level change after the video";
            EXPECT_FALSE(m->ignoreNextInterstitial);
            RunFrames(static_cast<int>(mode.secondsBeforeLast * 60));
            EXPECT_TRUE(m->OnInterstitialTrigger("default")) << "the countdown restarted";
            facade.close.Invoke();
            RunFrames(1);
        }
    }
}

TEST_F(PacingTest, WithoutTheResetSwitchAVideoChangesNoPacing) {
    ADManager* m = MakeManager();
    facade.Deliver({{"interstitial_interval", "1"}});
    ASSERT_TRUE(m->TryPlayRewardedVideo("FailSkip"));
    facade.EndVideo(facade.success);
    RunFrames(2);
    EXPECT_FALSE(m->ignoreNextInterstitial);
    EXPECT_TRUE(m->OnInterstitialTrigger("default"));
}

// A configuration that arrives twice applies twice, the banner request included, but the
// display handler is not added twice (each display is counted once).
TEST_F(PacingTest, BannerRequestedOnceTheMechanismIsReadyAndCountedOncePerDisplay) {
    facade.bannerReady = false;
    MakeManager();
    facade.Deliver({{"banners_active", "true"}});
    RunFrames(60);
    EXPECT_EQ(facade.bannerShows, 0) << "waits for the banner mechanism";
    facade.bannerReady = true;
    RunFrames(31);
    EXPECT_EQ(facade.bannerShows, 1);
    facade.Deliver({{"banners_active", "true"}});
    RunFrames(1);
    EXPECT_EQ(facade.bannerShows, 2);
    facade.bannerDisplay.Invoke();
    int bannerEvents = 0;
    for (const auto& e : LogRecords("analytics_sdk_event"))
        if (e.value("adType", "") == "Banner" && e.value("action", "") == "Show") ++bannerEvents;
    EXPECT_EQ(bannerEvents, 1);
    EXPECT_TRUE(ADManager::bannerActive);
}

TEST_F(PacingTest, ReviewModeHidesTheBannerAndKeepsItOff) {
    ADManager* m = MakeManager();
    facade.Deliver({{"banners_active", "true"}, {"review_mode", "1.4.0"}});
    RunFrames(60);
    EXPECT_TRUE(ADManager::ReviewModeActive);
    EXPECT_FALSE(ADManager::bannerActive);
    EXPECT_EQ(facade.bannerHides, 1);
    EXPECT_EQ(facade.bannerShows, 0);
    EXPECT_FALSE(m->OnInterstitialTrigger("default"));
    // "0" is never a review version, even when the application's version reads "0".
    ADManager::ResetForTesting();
    ADManager::SetFacade(&facade);
    ADManager::SetVersionSource([] { return std::string("0"); });
    MakeManager();
    facade.Deliver({{"review_mode", "0"}});
    EXPECT_FALSE(ADManager::ReviewModeActive);
}

TEST_F(PacingTest, NoAdsUnlockedStopsEverything) {
    ADManager* m = MakeManager();
    int raised = 0;
    Engine::ScopedConnection c = m->NoAdsUnlocked.Add([&] { ++raised; });
    EXPECT_FALSE(m->AreNoAdsUnlocked());
    m->UnlockNoAds();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(m->AreNoAdsUnlocked());
    EXPECT_EQ(Engine::Settings::GetInt("NoAds", 0), 1);
    EXPECT_FALSE(ADManager::bannerActive);
    EXPECT_EQ(facade.bannerHides, 1);
    EXPECT_FALSE(m->ShowInterstitial("default"));
    facade.Deliver({{"banners_active", "true"}});
    RunFrames(60);
    EXPECT_EQ(facade.bannerShows, 0);
}

}  // namespace

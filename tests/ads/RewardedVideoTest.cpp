// Rewarded videos and interstitials as the advert manager follows them: every outcome restores
// the time scale and the sound and is reported once; an advert whose outcome never comes is
// ended within a bounded time.

#include <functional>

#include "AdsFixture.h"

using Game::ADManager;
using Game::RewardedOutcome;

namespace {

// Shared base for the tests below. It adds a recorder for the manager's three video signals to the
// advert fixture, so a test can compare what was reported, and in which order, with what it
// expects.
class RewardedVideoTest : public AdsTest::AdsFixture {
protected:
    // Holds what each signal delivered, in order of arrival. The connections in c are declared
    // last and so are destroyed first, before the vectors their handlers write to.
    struct Seen {
        std::vector<bool> completed;
        std::vector<std::pair<int, RewardedOutcome>> finished;
        std::vector<bool> status;
        std::vector<Engine::ScopedConnection> c;
    };
    // The handlers keep a reference to seen, so it must stay in place as long as the connections
    // live. Call this before the video starts, or early reports are missed.
    void Watch(ADManager* m, Seen& seen) {
        seen.c.emplace_back(
            m->RewardedVideoCompleted.Add([&](bool b) { seen.completed.push_back(b); }));
        seen.c.emplace_back(m->RewardedVideoFinished.Add(
            [&](int t, RewardedOutcome o) { seen.finished.emplace_back(t, o); }));
        seen.c.emplace_back(
            m->RewardedVideoStatusChanged.Add([&](bool b) { seen.status.push_back(b); }));
    }
};

// One way a video can end, with the reports expected from it. The callback takes the base fixture
// because RewardedOutcomes is declared further down. The cases that need its helpers cast to it,
// which holds because the test body passes itself.
struct OutcomeCase {
    const char* name;
    // What happens after the video started, given the fixture.
    std::function<void(RewardedVideoTest&, AdsTest::FakeFacade&)> happen;
    // Expected RewardedVideoCompleted values. A reward gives true and a failure gives false, while
    // a closed video gives no value at all and shows only in the finished outcome.
    std::vector<bool> completed;
    RewardedOutcome finished;
};

class RewardedOutcomes : public RewardedVideoTest,
                         public ::testing::WithParamInterface<OutcomeCase> {
public:
    // Public wrapper, since the case lambdas are not members and go through the fixture from
    // outside.
    void Frames(int n) { RunFrames(n); }
    void Pause(bool paused) {
        if (ADManager* m = ADManager::Instance()) m->OnApplicationPause(paused);
    }
};

const OutcomeCase kOutcomes[] = {
    {"RewardEarned",
     [](auto&, auto& f) { f.EndVideo(f.success); },
     {true},
     RewardedOutcome::Rewarded},
    {"FailedAfterStart",
     [](auto&, auto& f) { f.EndVideo(f.videoFail); },
     {false},
     RewardedOutcome::Failed},
    {"ClosedEarly", [](auto&, auto& f) { f.EndVideo(f.cancel); }, {}, RewardedOutcome::Closed},
    {"RewardReportedTwice",
     [](auto&, auto& f) {
         f.EndVideo(f.success);
         // A second success for the same video, with no frame run by the case in between. It must
         // not add a second true to completed.
         f.success.Invoke();
     },
     {true},
     RewardedOutcome::Rewarded},
    {"FailureAfterTheReward",
     [](auto&, auto& f) {
         f.EndVideo(f.success);
         // A late failure must not add a false or turn the outcome already earned into Failed.
         f.videoFail.Invoke();
     },
     {true},
     RewardedOutcome::Rewarded},
    // Back from background with the video gone and no word of it: closed, no reward.
    {"GoneWhileInBackground",
     [](auto& t, auto& f) {
         static_cast<RewardedOutcomes&>(t).Pause(true);
         // Cleared between pause and resume, so the video is already gone when the manager hears
         // that the game is back.
         f.rewardedShowing = false;
         static_cast<RewardedOutcomes&>(t).Pause(false);
         // 120 frames give the manager time to notice that the video is gone and close it on its
         // own.
         static_cast<RewardedOutcomes&>(t).Frames(2 * 60);
     },
     {},
     RewardedOutcome::Closed},
    // Back from background with the video still on screen: it goes on and pays.
    {"StillShownAfterBackground",
     [](auto& t, auto& f) {
         static_cast<RewardedOutcomes&>(t).Pause(true);
         static_cast<RewardedOutcomes&>(t).Pause(false);
         // Runs as long as the case above, so a manager that closed the video merely because the
         // game came back would be caught before the reward arrives.
         static_cast<RewardedOutcomes&>(t).Frames(2 * 60);
         f.EndVideo(f.success);
     },
     {true},
     RewardedOutcome::Rewarded},
    {"NoOutcomeEver",
     [](auto& t, auto&) {
         // Turns the limit from seconds into frames at 60 a second, plus 10 to spare; a limit of 5
         // s would give 310 frames. The time scale is 0 meanwhile, so the limit must be measured
         // by something that scale does not stop.
         static_cast<RewardedOutcomes&>(t).Frames(
             static_cast<int>(ADManager::kFullscreenOutcomeLimitSeconds * 60) + 10);
     },
     {},
     RewardedOutcome::Closed},
};

TEST_P(RewardedOutcomes, RestoreTimeScaleAndSoundAndReportOnce) {
    const OutcomeCase& c = GetParam();
    ADManager* m = MakeManager();
    Seen seen;
    Watch(m, seen);
    // A ticket above 0 means the video started and 0 means it was refused. The same number must
    // come back in the finished report.
    const int ticket = m->TryPlayRewardedVideo("FailSkip");
    ASSERT_GT(ticket, 0);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(Engine::Audio::paused());
    RunFrames(30);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f) << "the game stands still while the video plays";
    c.happen(*this, facade);
    // Outcomes are checked after two more frames, not straight after the callback.
    RunFrames(2);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(Engine::Audio::paused());
    EXPECT_EQ(seen.completed, c.completed);
    // An assertion that stops the test, because the next lines index the first element.
    ASSERT_EQ(seen.finished.size(), 1u);
    EXPECT_EQ(seen.finished[0].first, ticket);
    EXPECT_EQ(seen.finished[0].second, c.finished);
    // Looks for one false anywhere instead of comparing the whole list, since the periodic
    // availability reports add entries that depend on how many frames a case runs.
    EXPECT_NE(std::find(seen.status.begin(), seen.status.end(), false), seen.status.end())
        << "the end of a video reports no video ready";
    EXPECT_EQ(m->RewardedVideoPlaying(), 0);
    EXPECT_EQ(facade.rewardedShows, 1);
    EXPECT_EQ(facade.placements, std::vector<std::string>{"FailSkip"});
}

INSTANTIATE_TEST_SUITE_P(Cases, RewardedOutcomes, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RewardedVideoTest, NotReadyLeavesNoTrace) {
    ADManager* m = MakeManager();
    Seen seen;
    Watch(m, seen);
    // Lowered after the manager exists and with no frame run before the call, so the refusal has
    // to come from asking the facade at that moment, not from an earlier report.
    facade.rewardedReady = false;
    EXPECT_EQ(m->TryPlayRewardedVideo("Store"), 0);
    RunFrames(2);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(Engine::Audio::paused());
    EXPECT_EQ(facade.rewardedShows, 0);
    EXPECT_TRUE(seen.completed.empty());
    EXPECT_TRUE(seen.finished.empty());
    EXPECT_TRUE(LogRecords("analytics_sdk_event").empty());
}

TEST_F(RewardedVideoTest, OneVideoAtATimeAndStrayOutcomesPayNothing) {
    ADManager* m = MakeManager();
    Seen seen;
    Watch(m, seen);
    facade.success.Invoke();  // no video of the manager's is playing
    RunFrames(2);
    EXPECT_TRUE(seen.completed.empty());
    const int first = m->TryPlayRewardedVideo("Store");
    // Refused because the first video is still playing. The total of two shows at the end confirms
    // that this call started nothing.
    EXPECT_EQ(m->TryPlayRewardedVideo("Store"), 0);
    facade.EndVideo(facade.success);
    RunFrames(2);
    const int second = m->TryPlayRewardedVideo("Store");
    EXPECT_GT(second, first);
    facade.EndVideo(facade.cancel);
    RunFrames(2);
    // One entry from three outcomes: the stray success before any video and the early close of the
    // second video add nothing.
    EXPECT_EQ(seen.completed, std::vector<bool>{true});
    EXPECT_EQ(facade.rewardedShows, 2);
}

TEST_F(RewardedVideoTest, AvailabilityIsReportedEverySixtiethFrame) {
    ADManager* m = MakeManager();
    Seen seen;
    Watch(m, seen);
    // 120 frames bring two reports of true. The flag drops after the second one, so the next 60
    // frames bring a single false.
    RunFrames(120);
    facade.rewardedReady = false;
    RunFrames(60);
    EXPECT_EQ(seen.status, (std::vector<bool>{true, true, false}));
}

struct InterstitialCase {
    const char* name;
    std::function<void(AdsTest::FakeFacade&)> happen;
    // Two frames are enough when an outcome is reported; the case without one must run past the
    // manager's time limit.
    int framesAfter;
};

class InterstitialEnds : public AdsTest::AdsFixture,
                         public ::testing::WithParamInterface<InterstitialCase> {};

const InterstitialCase kEnds[] = {
    {"Closed", [](auto& f) { f.close.Invoke(); }, 2},
    {"FailedToShow", [](auto& f) { f.fail.Invoke(); }, 2},
    {"ClosedThenFailed",
     [](auto& f) {
         // Both endings arrive for one advert, and the game must still be told once, or it would
         // reload the level twice.
         f.close.Invoke();
         f.fail.Invoke();
     },
     2},
    {"NoOutcomeEver", [](auto&) {},
     static_cast<int>(ADManager::kFullscreenOutcomeLimitSeconds * 60) + 10},
};

// The game reloads the level on InterstitialADClosed: it comes exactly once, whatever the end.
TEST_P(InterstitialEnds, TheGameIsToldOnce) {
    const InterstitialCase& c = GetParam();
    ADManager* m = MakeManager();
    // Delivered before the trigger, so the interval of 1 is in force when the single trigger below
    // is expected to show an advert.
    facade.Deliver({{"interstitial_interval", "1"}});
    int closed = 0;
    Engine::ScopedConnection conn = m->InterstitialADClosed.Add([&] { ++closed; });
    ASSERT_TRUE(m->OnInterstitialTrigger("default"));
    EXPECT_TRUE(Engine::Audio::paused());
    EXPECT_EQ(facade.placements, std::vector<std::string>{"default"});
    c.happen(facade);
    RunFrames(c.framesAfter);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(Engine::Audio::paused());
    EXPECT_FALSE(m->InterstitialShowing());
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterstitialEnds, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of InterstitialEnds: the same two callbacks arrive, but no trigger came first,
// so the closed signal must stay silent.
TEST_F(RewardedVideoTest, AnInterstitialNobodyAskedForTellsNobody) {
    ADManager* m = MakeManager();
    int closed = 0;
    Engine::ScopedConnection conn = m->InterstitialADClosed.Add([&] { ++closed; });
    facade.close.Invoke();
    facade.fail.Invoke();
    RunFrames(2);
    EXPECT_EQ(closed, 0);
}

}  // namespace

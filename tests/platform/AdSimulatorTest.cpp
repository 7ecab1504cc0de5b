/*
 * Checks the simulated advert networks at three levels: how their settings are resolved from a
 * document and a command line, which callbacks a network sends for given settings, and how the
 * on-screen overlay follows a network and passes button presses to it. The network tests share a
 * small harness that owns a callback thread, a network and a recorder, and moves simulated time
 * forward in frame-sized ticks. Callbacks arrive on the worker thread as short strings, so a whole
 * run is compared as one ordered list. Time passes only through ticks, so a load or show has no
 * visible outcome until the test advances.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/ui/Button.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/AdSimulatorSettings.h"
#include "platform/ads/AdSimulators.h"
#include "platform/ads/SdkCallbackThread.h"
#include "platform/ads/SimulatedNetwork.h"
#include "support/EngineFixture.h"

using namespace Platform::Ads;
using nlohmann::json;

namespace {

// One input pair for the settings resolver. Only the MoPub result is compared, so a value given
// for all networks is checked through what MoPub inherits from it.
struct SettingsCase {
    const char* name;
    const char* file;     // the settings document
    const char* command;  // the command line on top of it
    NetworkSettings expectedMoPub;
    // Number of problems expected. The messages themselves are not compared, but they are printed
    // when the count differs.
    int problems;
};

// Builds an expected value from the defaults plus the changes `f` makes, so a case names just the
// fields that should differ and follows the defaults if they change.
NetworkSettings With(std::function<void(NetworkSettings&)> f) {
    NetworkSettings s;
    f(s);
    return s;
}

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

class AdSimulatorSettingsTest : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(AdSimulatorSettingsTest, ReadsWhatIsValidAndReportsTheRest) {
    const SettingsCase& c = GetParam();
    std::vector<std::string> problems;
    AdSimulatorSettings s = AdSimulatorSettings::Resolve(c.file, c.command, &problems);
    EXPECT_EQ(s.For("MoPub"), c.expectedMoPub);
    EXPECT_EQ(static_cast<int>(problems.size()), c.problems) << ::testing::PrintToString(problems);
}

// Later sources win: file "all", then the file's network entry, then the command line. In the
// wrong-input case the nine problems are fill 2, the text for video_seconds, the unknown colour,
// the fractional load_fail_every, the unknown reward word, the reversed latency range, the stray
// top-level fill, "nonsense" and "=3". Each rejected value leaves its default in place, so the
// expected settings are plain defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdSimulatorSettingsTest,
    ::testing::Values(
        SettingsCase{"Defaults", "{}", "", NetworkSettings{}, 0},
        SettingsCase{
            "AllThenNetworkOverride",
            R"({"all": {"fill": 0.5, "load_latency": [0.1, 0.2]}, "MoPub": {"fill": 0.25}})", "",
            With([](auto& s) {
                // The network's own 0.25 replaces the 0.5 from "all", while the latency range,
                // which MoPub does not set, still comes from "all".
                s.fill = 0.25;
                s.loadLatencyMin = 0.1;
                s.loadLatencyMax = 0.2;
            }),
            0},
        SettingsCase{"CommandLineAllBeatsTheFilesNetworkValue", R"({"MoPub": {"fill": 0.25}})",
                     "fill=0, load_fail_every=3", With([](auto& s) {
                         // The command line's fill has no network prefix, yet it beats the file's
                         // more specific MoPub value of 0.25.
                         s.fill = 0;
                         s.loadFailEvery = 3;
                     }),
                     0},
        SettingsCase{"CommandLineNetworkAndWords", "{}",
                     "MoPub.reward=after_close,MoPub.load_latency=0.2:0.4", With([](auto& s) {
                         // A prefix limits a command-line value to one network, and a range is
                         // written with a colon there because the comma separates entries.
                         s.reward = RewardTiming::AfterClose;
                         s.loadLatencyMin = 0.2;
                         s.loadLatencyMax = 0.4;
                     }),
                     0},
        SettingsCase{"OutOfRangeWrongTypeUnknownKeep",
                     R"({"all": {"fill": 2, "video_seconds": "long", "colour": "red",
                                 "load_fail_every": 2.5, "reward": "sometimes",
                                 "load_latency": [3, 1]}, "fill": 1})",
                     "nonsense,=3", NetworkSettings{}, 9},
        SettingsCase{"CommandLineOddities", "{}", "seed=1,seed.fill=0,fill=\xff\xfe",
                     NetworkSettings{}, 2},
        SettingsCase{"NotJson", "{fill", "", NetworkSettings{}, 1},
        SettingsCase{"NotAnObject", "[1, 2]", "", NetworkSettings{}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Records the callbacks a network sends, with the thread they came on.
struct Recorder : ISimulatedNetworkListener {
    // Guards `calls` and `offMainThread`, which the callback thread writes while the test thread
    // may read the list.
    std::mutex mutex;
    std::vector<std::string> calls;
    // Starts true and drops to false for good at the first callback on the main thread. It is also
    // true when nothing was called, so it means something only beside a check of the calls.
    bool offMainThread = true;
    void Add(std::string s) {
        std::lock_guard lock(mutex);
        if (Engine::MainThreadQueue::IsMainThread()) offMainThread = false;
        calls.push_back(std::move(s));
    }
    void OnInitialized() override { Add("initialized"); }
    // The unit is left out of the text, here and in the other callbacks, so a test cannot tell
    // from the list which unit an entry belongs to.
    void OnLoaded(AdFormat f, const std::string&) override {
        Add(std::string("loaded:") + ToString(f));
    }
    void OnLoadFailed(AdFormat f, const std::string&, const std::string& e) override {
        Add(std::string("load_failed:") + ToString(f) + ":" + e);
    }
    void OnExpired(AdFormat f, const std::string&) override {
        Add(std::string("expired:") + ToString(f));
    }
    void OnOpened(AdFormat, const std::string&, const std::string&) override { Add("opened"); }
    void OnShowFailed(AdFormat, const std::string&, const std::string&,
                      const std::string& e) override {
        Add("show_failed:" + e);
    }
    // std::to_string gives six decimals and the cut keeps five characters: 0.5 becomes "0.500000"
    // and then "0.500". A missing revenue would show as "-1.00".
    void OnImpression(const SimulatedImpression& i) override {
        Add("impression:" + std::to_string(i.revenue.value_or(-1)).substr(0, 5));
    }
    void OnClicked(AdFormat, const std::string&, const std::string&) override { Add("clicked"); }
    void OnVideoStarted(const std::string&, const std::string&) override { Add("started"); }
    void OnVideoCompleted(const std::string&, const std::string&) override { Add("completed"); }
    void OnRewarded(const std::string&, const std::string&) override { Add("rewarded"); }
    void OnClosed(AdFormat, const std::string&, const std::string&) override { Add("closed"); }
};

struct SimRun {
    SimRun(NetworkSettings settings, UserMode user = UserMode::Auto, uint64_t seed = 1)
        : network("MoPub", settings, seed, &thread, user, CallbackMode::Worker),
          recorder(std::make_shared<Recorder>()) {
        network.SetListener(recorder);
    }
    // Ticks in steps of 1/60 s of real time for `seconds`, delivering callbacks as frames do.
    void Advance(double seconds) {
        // Nothing sleeps: `now` is a simulated clock that carries on from the previous call.
        // Waiting for the callback thread after each tick gets that tick's callbacks recorded
        // before the next one, which keeps the order repeatable and lets a test read the list
        // straight after advancing.
        for (double end = now + seconds; now < end; now += 1.0 / 60) {
            network.Tick(now);
            thread.WaitIdle();
        }
    }
    // Returns a copy taken under the lock, so the caller can compare it without holding the mutex.
    std::vector<std::string> Calls() {
        std::lock_guard lock(recorder->mutex);
        return recorder->calls;
    }
    // Must stay declared before `network`, whose constructor takes its address. Members are built
    // in this order and destroyed in reverse, so the thread also outlives the network.
    SdkCallbackThread thread;
    SimulatedNetwork network;
    std::shared_ptr<Recorder> recorder;
    double now = 0;
};

struct SequenceCase {
    const char* name;
    // Applied over the short timings the test sets first, so a case may override those too.
    std::function<void(NetworkSettings&)> settings;
    AdFormat format;
    std::vector<std::string> expected;  // after a load, then a show left to the simulated user
};

void PrintTo(const SequenceCase& c, std::ostream* os) {
    *os << c.name;
}

class SimulatedNetworkSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SimulatedNetworkSequenceTest, ProducesTheCallbackOrderItsSettingsAskFor) {
    NetworkSettings s;
    // Equal bounds pin the latency to 0.5 s, so the load is settled within the first second,
    // before the show. In the expiry case the advert lapses 0.2 s later, at about 0.7 s, which is
    // also before the show.
    s.loadLatencyMin = s.loadLatencyMax = 0.5;
    s.videoSeconds = 2;
    s.interstitialSeconds = 1;
    GetParam().settings(s);
    SimRun run(s);
    run.network.Load(GetParam().format, "unit");
    run.Advance(1);
    run.network.Show(GetParam().format, "unit", "General");
    // Five seconds cover the 2 s video or the 1 s interstitial and leave time for the simulated
    // user to close it.
    run.Advance(5);
    EXPECT_EQ(run.Calls(), GetParam().expected);
    EXPECT_TRUE(run.recorder->offMainThread);
    // Holds even where the close callback is dropped: the listener is never told, but the network
    // itself has stopped showing.
    EXPECT_FALSE(run.network.IsShowing());
}

const std::string kLoadedR = "loaded:rewarded";
// Rewarded cases differ in where "rewarded" falls relative to "closed", or whether it comes at
// all. With duplication on, "opened" and "closed" come twice while the load and the impression
// still come once.
INSTANTIATE_TEST_SUITE_P(
    Orders, SimulatedNetworkSequenceTest,
    ::testing::Values(
        SequenceCase{"InterstitialWatched",
                     [](auto&) {},
                     AdFormat::Interstitial,
                     {"loaded:interstitial", "opened", "impression:0.012", "closed"}},
        SequenceCase{
            "RewardBeforeClose",
            [](auto&) {},
            AdFormat::Rewarded,
            {kLoadedR, "opened", "impression:0.012", "started", "completed", "rewarded", "closed"}},
        SequenceCase{
            "RewardAfterClose",
            [](auto& s) { s.reward = RewardTiming::AfterClose; },
            AdFormat::Rewarded,
            {kLoadedR, "opened", "impression:0.012", "started", "completed", "closed", "rewarded"}},
        SequenceCase{"RewardNever",
                     [](auto& s) { s.reward = RewardTiming::Never; },
                     AdFormat::Rewarded,
                     {kLoadedR, "opened", "impression:0.012", "started", "completed", "closed"}},
        SequenceCase{"ClosedEarly",
                     [](auto& s) { s.closeEarly = 1; },
                     AdFormat::Rewarded,
                     {kLoadedR, "opened", "impression:0.012", "started", "closed"}},
        SequenceCase{
            "Duplicated",
            [](auto& s) { s.duplicateCallbacks = 1; },
            AdFormat::Interstitial,
            {"loaded:interstitial", "opened", "opened", "impression:0.012", "closed", "closed"}},
        SequenceCase{"CloseNeverArrives",
                     [](auto& s) { s.dropCloseEvery = 1; },
                     AdFormat::Rewarded,
                     {kLoadedR, "opened", "impression:0.012", "started", "completed", "rewarded"}},
        SequenceCase{"ShowFails",
                     [](auto& s) { s.showFailEvery = 1; },
                     AdFormat::Interstitial,
                     {"loaded:interstitial", "show_failed:the advert could not be played"}},
        SequenceCase{"NoFill",
                     [](auto& s) { s.fill = 0; },
                     AdFormat::Interstitial,
                     {"load_failed:interstitial:no fill", "show_failed:no advert loaded"}},
        SequenceCase{
            "Expired",
            [](auto& s) { s.expireSeconds = 0.2; },
            AdFormat::Interstitial,
            {"loaded:interstitial", "expired:interstitial", "show_failed:no advert loaded"}},
        SequenceCase{"Revenue",
                     [](auto& s) { s.revenue = 0.5; },
                     AdFormat::Interstitial,
                     {"loaded:interstitial", "opened", "impression:0.500", "closed"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each load uses a new unit name, yet the third and the sixth fail, so the count runs across
// units. Advancing 0.2 s against a latency of 0.1 s settles each load before the next begins. The
// empty unit gets an error of its own.
TEST(SimulatedNetworkTest, EveryThirdLoadFailsAndAnEmptyUnitNeverLoads) {
    NetworkSettings s;
    s.loadFailEvery = 3;
    s.loadLatencyMin = s.loadLatencyMax = 0.1;
    SimRun run(s);
    for (int i = 0; i < 6; ++i) {
        run.network.Load(AdFormat::Banner, "banner-" + std::to_string(i));
        run.Advance(0.2);
    }
    run.network.Load(AdFormat::Banner, "");
    run.Advance(0.2);
    EXPECT_EQ(run.Calls(), (std::vector<std::string>{
                               "loaded:banner", "loaded:banner", "load_failed:banner:network error",
                               "loaded:banner", "loaded:banner", "load_failed:banner:network error",
                               "load_failed:banner:unknown advert unit"}));
}

// The longest latency, 0.9 s, is under the 1 s advanced per load, so answers cannot overtake one
// another. The recorded text holds no times or units, so two seeds must differ in their outcomes
// and not just in their latencies.
TEST(SimulatedNetworkTest, SameSeedSameRunOtherSeedOtherFills) {
    NetworkSettings s;
    s.fill = 0.5;
    s.loadLatencyMin = 0.1;
    s.loadLatencyMax = 0.9;
    // Builds a new network and clock for each call, so nothing carries over between the runs being
    // compared.
    auto runWith = [&](uint64_t seed) {
        SimRun run(s, UserMode::Auto, seed);
        for (int i = 0; i < 24; ++i) {
            run.network.Load(AdFormat::Interstitial, "u" + std::to_string(i));
            run.Advance(1);
        }
        return run.Calls();
    };
    auto a = runWith(7);
    EXPECT_EQ(a, runWith(7));
    EXPECT_NE(a, runWith(8));
    int filled = static_cast<int>(std::count(a.begin(), a.end(), "loaded:interstitial"));
    // With a fill of 0.5, about 12 of the 24 loads should succeed. The wide bounds, 4 to 20, catch
    // a fill rate that is ignored without depending on the exact draws.
    EXPECT_GT(filled, 3);
    EXPECT_LT(filled, 21);
}

TEST(SimulatedNetworkTest, ManualUserClosesAVideoOnlyAfterConfirmingAndAPauseStopsItsClock) {
    NetworkSettings s;
    s.loadLatencyMin = s.loadLatencyMax = 0.1;
    s.videoSeconds = 3;
    SimRun run(s, UserMode::Manual);
    run.network.Load(AdFormat::Rewarded, "v");
    run.Advance(0.2);
    run.network.Show(AdFormat::Rewarded, "v", "Shop");
    run.Advance(1);
    run.network.UserClose();
    ASSERT_TRUE(run.network.Presentation()->confirming);
    run.Advance(5);  // the video waits while the question is open
    EXPECT_FALSE(run.network.Presentation()->completed);
    // Declining to close resumes the video, with about 1 s of its 3 s played.
    run.network.UserConfirmClose(false);
    run.network.SetPaused(true);
    // The ticks go on with a growing `now` during the pause, so the network has to leave this time
    // out of the video's progress.
    run.Advance(5);
    EXPECT_FALSE(run.network.Presentation()->completed);
    run.network.SetPaused(false);
    // Brings the played time to about 3.1 s, just past the 3 s length. Had the question or the
    // pause lost progress, the video would not be complete here.
    run.Advance(2.1);
    ASSERT_TRUE(run.network.Presentation()->completed);
    run.Advance(10);  // a manual user closes by hand
    ASSERT_TRUE(run.network.IsShowing());
    // Once the video is complete, closing needs no confirmation.
    run.network.UserClose();
    run.Advance(0.1);
    EXPECT_EQ(run.Calls(),
              (std::vector<std::string>{kLoadedR, "opened", "impression:0.012", "started",
                                        "completed", "rewarded", "closed"}));
}

class AdOverlayTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AdSimulatorSettings settings;
        // A manual user keeps the advert open until the test presses the button. The values under
        // `all` reach the network the test asks for by name, which has no entry of its own.
        settings.user = UserMode::Manual;
        settings.all.loadLatencyMin = settings.all.loadLatencyMax = 0.1;
        settings.all.interstitialSeconds = 1;
        AdSimulators::Configure(settings);
    }
};

TEST_F(AdOverlayTest, DrawsTheAdvertAndItsButtonsActForTheUser) {
    SimulatedNetwork& n = AdSimulators::Network("IronSource");
    n.Load(AdFormat::Interstitial, "i");
    n.Load(AdFormat::Banner, "b");
    // Lets both loads, at 0.1 s each, finish before the banner is made visible and the
    // interstitial is shown.
    RunFrames(12);
    n.SetBannerVisible("b", true);
    RunFrames(1);
    AdOverlay* overlay = AdOverlay::Get(false);
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->bannerStrip()->activeSelf());
    EXPECT_FALSE(overlay->fullscreen()->activeSelf());

    n.Show(AdFormat::Interstitial, "i", "Level");
    RunFrames(1);
    EXPECT_TRUE(overlay->fullscreen()->activeSelf());
    EXPECT_FALSE(overlay->bannerStrip()->activeSelf())
        << "the strip hides under a full-screen advert";
    overlay->closeButton()->Press();  // before the countdown: nothing
    RunFrames(1);
    EXPECT_TRUE(n.IsShowing());
    // Enough frames to outlast the 1 s countdown, after which the same button closes the advert.
    RunFrames(70);
    overlay->closeButton()->Press();
    RunFrames(1);
    EXPECT_FALSE(n.IsShowing());
    EXPECT_FALSE(overlay->fullscreen()->activeSelf());
    // The strip returns without another SetBannerVisible call: the full-screen advert hides it but
    // does not clear the request to show it.
    EXPECT_TRUE(overlay->bannerStrip()->activeSelf());
}

}  // namespace

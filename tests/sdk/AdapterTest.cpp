/*
 * Runs the advert providers against simulated networks and checks which events, stored counts and
 * log records a request leaves behind. The usual path is to set the simulators, write a
 * configuration whose ads_mediation tag selects the provider, start the SDK, wait until an advert
 * is ready, show it and let engine time pass before comparing. Simulator settings and
 * configuration are in place before the start. RewardedOutcomeTest crosses a table of callback
 * patterns with both tags, while the AdapterTest cases take one behaviour at a time through the
 * shared Start and Remote helpers.
 */
#include <algorithm>

#include "SdkFixture.h"
#include "engine/core/GameObject.h"
#include "platform/ads/PlacementMediationSdk.h"
#include "platform/ads/SimulatedNetwork.h"
#include "sdk/IAdsProvider.h"
#include "sdk/IronSourceProvider.h"
#include "sdk/MoPubProvider.h"

using namespace Tessaro::HyperCasual;
using Platform::Ads::AdSimulatorSettings;
using Platform::Ads::RewardTiming;

namespace {

enum class Expect { Success, Cancel, Fail };

// One callback pattern of the network and what it must lead to. The simulator function changes
// only the settings its case is about and leaves the rest at their defaults.
struct OutcomeCase {
    const char* name;
    std::function<void(Platform::Ads::NetworkSettings&)> simulator;
    Expect expected;
    int showedDelta;    // change of "velmora_showed_video"
    int canceledDelta;  // change of "velmora_canceled_video"
};

// A video that was displayed but not paid counts in both stored numbers (1, 1), because cancelled
// videos are a share of the shown ones. A failed show changes neither.
const OutcomeCase kOutcomes[] = {
    {"RewardBeforeClose", [](auto&) {}, Expect::Success, 1, 0},
    {"RewardSoonAfterClose", [](auto& s) { s.reward = RewardTiming::AfterClose; }, Expect::Success,
     1, 0},
    {"RewardTooLateAfterClose",
     [](auto& s) {
         s.reward = RewardTiming::AfterClose;
         // The row above keeps the default delay and is still paid. At 1.6 the reward comes after
         // the adapter has stopped waiting for it, so the request has already ended as a cancel.
         s.rewardDelay = 1.6;
     },
     Expect::Cancel, 1, 1},
    {"NoRewardAtAll", [](auto& s) { s.reward = RewardTiming::Never; }, Expect::Cancel, 1, 1},
    {"ClosedEarly", [](auto& s) { s.closeEarly = 1; }, Expect::Cancel, 1, 1},
    {"EveryCallbackThreeTimes", [](auto& s) { s.duplicateCallbacks = 2; }, Expect::Success, 1, 0},
    {"CloseNeverComes", [](auto& s) { s.dropCloseEvery = 1; }, Expect::Success, 1, 0},
    {"CloseNeverComesNoReward",
     [](auto& s) {
         // With no close and no reward, only the adapter's own time limit can end the request, and
         // it must end as a cancel. With a reward, the row above, the same limit leads to a
         // success.
         s.dropCloseEvery = 1;
         s.reward = RewardTiming::Never;
     },
     Expect::Cancel, 1, 1},
    {"ShowFails", [](auto& s) { s.showFailEvery = 1; }, Expect::Fail, 0, 0},
};

struct AdapterCase {
    const char* tag;
    OutcomeCase outcome;
};
// GoogleTest finds this by argument-dependent lookup and prints "MP/ShowFails" for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const AdapterCase& c, std::ostream* os) {
    *os << c.tag << "/" << c.outcome.name;
}

class RewardedOutcomeTest : public SdkTest::SdkFixture,
                            public ::testing::WithParamInterface<AdapterCase> {};

// Whatever order and number of callbacks the network sends, one rewarded-video request ends in
// exactly one outcome, on the main thread, paid at most once.
TEST_P(RewardedOutcomeTest, EndsInExactlyOneOutcome) {
    const AdapterCase& c = GetParam();
    // The change goes into the settings for all networks, so the same row serves either tag.
    ConfigureSimulators([&](AdSimulatorSettings& s) { c.outcome.simulator(s.all); });
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["ads_mediation"] = c.tag;
    WriteConfiguration(config);
    IAdsProvider* p = StartWithAdverts();
    ASSERT_TRUE(p);
    ASSERT_TRUE(RunUntil([] { return VELMORA::IsRewardedReady("General"); }, 600));
    // Read before the show, so that the check below measures only what this one request added.
    int showedBefore = Engine::Settings::GetInt("velmora_showed_video", 0);
    SdkTest::EventRecorder r;
    // Connected before the show, so no event can be missed. Provider and facade are watched
    // separately because each has to report the outcome once.
    r.Watch(p->VideoSuccessEvent, "success");
    r.Watch(p->VideoCaneceledEvent, "cancel");
    r.Watch(p->VideoFailEvent, "fail");
    r.Watch(VELMORA::VideoSuccessEvent, "facade success");
    r.Watch(VELMORA::VideoCancelEvent, "facade cancel");
    r.Watch(VELMORA::VideoFailEvent, "facade fail");
    VELMORA::ShowRewarded("General");
    // Long enough for a close that never comes to be given up on, and then some.
    RunSeconds(MoPubProvider::kFullscreenTimeoutSeconds + 10);
    const char* expected = c.outcome.expected == Expect::Success  ? "success"
                           : c.outcome.expected == Expect::Cancel ? "cancel"
                                                                  : "fail";
    // The adapter's event and the facade's, in whichever order their listeners were added.
    std::vector<std::string> want{expected, std::string("facade ") + expected};
    // Sorting removes the order but keeps duplicates: a second "success" would make three entries
    // against two and fail the comparison.
    std::sort(r.fired.begin(), r.fired.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(r.fired, want);
    EXPECT_FALSE(r.offMainThread);
    EXPECT_FALSE(p->IsVideoShowed());
    EXPECT_EQ(Engine::Settings::GetInt("velmora_showed_video", 0) - showedBefore,
              c.outcome.showedDelta);
    // Compared as it stands, without an earlier reading, so the row's number holds only when the
    // count starts the test at zero.
    EXPECT_EQ(Engine::Settings::GetInt("velmora_canceled_video", 0), c.outcome.canceledDelta);
}

// Two tags times nine rows give 18 cases. Each case holds its own copy of the row.
std::vector<AdapterCase> AllAdapterCases() {
    std::vector<AdapterCase> out;
    for (const char* tag : {"MP", "IS"})
        for (const auto& o : kOutcomes) out.push_back({tag, o});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Orders, RewardedOutcomeTest, ::testing::ValuesIn(AllAdapterCases()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names, hence the tag in front: "MP_ClosedEarly" and
                             // "IS_ClosedEarly".
                             return std::string(info.param.tag) + "_" + info.param.outcome.name;
                         });

class AdapterTest : public SdkTest::SdkFixture {
protected:
    // The extra settings are applied last, so they win over the base configuration and even over
    // the tag. Callers check the returned pointer before they use it.
    IAdsProvider* Start(const char* tag, SdkTest::Settings extra = {}) {
        SdkTest::Settings config = SdkTest::BaseConfiguration();
        config["ads_mediation"] = tag;
        for (auto& [k, v] : extra) config[k] = v;
        WriteConfiguration(config);
        return StartWithAdverts();
    }
    // Hands the JSON straight to the remote configuration's receiver, so it needs a started SDK. A
    // failed ASSERT in here leaves only this helper; the calling test runs on.
    void Remote(const std::string& json) {
        ASSERT_TRUE(FirebaseRemoteConfig::instance());
        FirebaseRemoteConfig::instance()->ConfigJsonReceiver(json);
    }
};

// The switch is compared by its exact spelling: "TRUE" turns the substitute on, "true" leaves the
// failure as it is. Both are tried with both tags.
TEST_F(AdapterTest, AFailedVideoShowsASubstituteInterstitialOnlyWhenTheSwitchSaysTRUE) {
    for (const char* tag : {"MP", "IS"})
        for (const char* value : {"TRUE", "true"}) {
            SCOPED_TRACE(std::string(tag) + " " + value);
            // Four passes share one test body, so each one drops the facade, engine loop and
            // remote configuration of the pass before and makes a new scene before it starts.
            VELMORA::ResetForTesting();
            Engine::EngineLoop::Reset();
            Engine::SceneManager::CreateScene("Test");
            FirebaseRemoteConfig::ResetForTesting();
            ConfigureSimulators([](AdSimulatorSettings&) {});
            // No video to be had: an empty unit never loads; the other network's placement is
            // capped.
            IAdsProvider* p = Start(tag, {{"MoPub_rewarded", ""}});
            ASSERT_TRUE(p);
            Platform::Ads::PlacementMediationSdk::SetPlacementCapped("Shop", true);
            Remote(nlohmann::json{{"VELMORA_SHOW_INTERSTITIAL_WHEN_VIDEO_FAIL", value}}.dump());
            // Waiting for the interstitial makes sure that in the "true" pass the switch is the
            // reason for the failure, and not a missing substitute.
            ASSERT_TRUE(RunUntil([&] { return p->IsInterstitialReady("Shop_interstitial"); }, 600));
            std::vector<std::string> seen;
            // Declared after the list, so the connections are destroyed before the strings their
            // handlers refer to.
            std::vector<Engine::ScopedConnection> c;
            c.emplace_back(p->VideoDisplayEvent.Add([&](std::string pl, bool real) {
                seen.push_back("display " + pl + (real ? " real" : " substitute"));
            }));
            c.emplace_back(p->VideoSuccessEvent.Add(
                [&](bool real) { seen.push_back(real ? "success real" : "success substitute"); }));
            c.emplace_back(p->VideoFailEvent.Add([&](std::string pl, bool real) {
                seen.push_back("fail " + pl + (real ? " real" : " substitute"));
            }));
            c.emplace_back(p->InterstitialDisplayEvent.Add(
                [&](std::string) { seen.push_back("interstitial display"); }));
            p->ShowVideo("Shop");
            RunSeconds(5);
            // The substitute is reported through the video events with the flag false. The exact
            // lists also rule out a separate interstitial display event and a fail event next to
            // the success.
            if (std::string(value) == "TRUE")
                EXPECT_EQ(seen, (std::vector<std::string>{"display Shop substitute",
                                                          "success substitute"}));
            else
                EXPECT_EQ(seen, (std::vector<std::string>{"fail Shop real"}));
            // The cap is set on the SDK class and not on this provider, so it is lifted before the
            // next pass.
            Platform::Ads::PlacementMediationSdk::SetPlacementCapped("Shop", false);
        }
}

TEST(RetryDelayTest, GrowsByTwoSecondsAndStopsAtTheCap) {
    // Two seconds per failure up to 60: 29 failures give 58, 30 give 60, and 31 or a million stay
    // there.
    for (auto [failures, delay] : std::vector<std::pair<int, float>>{
             {0, 0}, {1, 2}, {2, 4}, {3, 6}, {29, 58}, {30, 60}, {31, 60}, {1000000, 60}}) {
        SCOPED_TRACE(failures);
        EXPECT_FLOAT_EQ(MoPubProvider::RetryDelay(failures), delay);
    }
}

TEST_F(AdapterTest, LoadFailuresAreRetriedWithOneWaitingRetryAtATime) {
    ConfigureSimulators([](AdSimulatorSettings& s) { s.all.fill = 0; });
    auto* p = dynamic_cast<MoPubProvider*>(Start("MP"));
    ASSERT_TRUE(p);
    // A readiness poll every frame, as a button would do: it must not add waiting retries.
    for (int i = 0; i < 60 * 40; ++i) {
        p->IsInterstitialReady("General");
        RunFrames(1);
    }
    std::vector<double> delays, times;
    for (auto& r : LogRecords("ad_load_retry"))
        if (r["format"] == "interstitial") {
            delays.push_back(r["delay"]);
            times.push_back(r["t"]);
        }
    // Without this lower bound the loop below could pass on an empty list.
    ASSERT_GE(delays.size(), 4u);
    for (size_t i = 0; i < delays.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(delays[i], 2.0 * static_cast<double>(i));
        // The next retry is scheduled only after this one ran: never while one waits.
        if (i + 1 < times.size()) {
            EXPECT_GE(times[i + 1] - times[i], delays[i]);
        }
    }
    // A retry is logged when it is scheduled but counted only once it no longer waits. Six records
    // with the last one still waiting mean a count of 5.
    EXPECT_EQ(p->interstitialFailCoint,
              static_cast<int>(delays.size()) - (p->retryWaiting(false) ? 1 : 0));
}

TEST_F(AdapterTest, BannerShowEventsFollowTheLoadAndTheWish) {
    for (const char* tag : {"MP", "IS"}) {
        SCOPED_TRACE(tag);
        VELMORA::ResetForTesting();
        Engine::EngineLoop::Reset();
        Engine::SceneManager::CreateScene("Test");
        ConfigureSimulators([](AdSimulatorSettings&) {});
        IAdsProvider* p = Start(tag);
        ASSERT_TRUE(p);
        RunFrames(30);
        // A new recorder in each pass, connected after the start-up frames, sees only the events
        // of the calls below.
        SdkTest::EventRecorder r;
        r.Watch(p->BannerShowEvent, "show");
        r.Watch(p->BannerHideEvent, "hide");
        // Hidden while it loads: shown once by the SDK, then hidden one frame later.
        p->ShowBanner();
        p->HideBanner();
        RunSeconds(1);
        EXPECT_EQ(r.fired, (std::vector<std::string>{"show", "hide"}));
        // On a loaded banner: once.
        r.fired.clear();
        p->ShowBanner();
        RunFrames(2);
        EXPECT_EQ(r.fired, (std::vector<std::string>{"show"}));
    }
}

// Pins down that listeners get a second "show" with no "hide" between, so they have to tolerate
// the repeat. The last check asks the simulator itself, since events alone do not prove a visible
// banner.
TEST_F(AdapterTest, ABannerThatFinishesLoadingWhileWantedAnnouncesItselfTwice) {
    IAdsProvider* p = Start("MP");
    ASSERT_TRUE(p);
    RunFrames(30);
    SdkTest::EventRecorder r;
    r.Watch(p->BannerShowEvent, "show");
    p->ShowBanner();
    RunSeconds(1);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"show", "show"}));
    EXPECT_TRUE(Platform::Ads::AdSimulators::Network("MoPub").VisibleBanner());
}

TEST_F(AdapterTest, SecondNetworkTakesConsentSegmentAndImpressionSwitchFromItsSettings) {
    // Stored before the start, because the segment is built from these values: 3 cancelled of 10
    // shown become "30" below.
    Engine::Settings::SetInt("velmora_showed_video", 10);
    Engine::Settings::SetInt("velmora_canceled_video", 3);
    Engine::Settings::SetString("VELMORA_ad_source", "Face book-ads_x");
    // No conversion data this run, so the stored source stays.
    Platform::AttributionSdk::SetBehaviour({.conversionDelaySeconds = 0, .failConversion = true});
    // The two answers differ on purpose: consent is expected to be false although analytics is
    // granted, so it follows the privacy policy's answer.
    SdkTest::FakeConsentService::statuses[SdkTest::ConsentType::PrivacyPolicy] =
        SdkTest::ConsentStatus::Denied;
    SdkTest::FakeConsentService::statuses[SdkTest::ConsentType::Analytics] =
        SdkTest::ConsentStatus::Granted;
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["ads_mediation"] = "IS";
    config["VELMORA_DISABLE_SENDING_IMPRESSION_DATA_IS"] = "TRUE";
    WriteConfiguration(config);
    VELMORA::StartVELMORA();
    // The provider does not exist yet when StartVELMORA returns, so the test waits for it before
    // the cast.
    ASSERT_TRUE(RunUntil([] { return VELMORA::Instance()->AdsProvider() != nullptr; }));
    auto* p = dynamic_cast<IronSourceProvider*>(VELMORA::Instance()->AdsProvider());
    ASSERT_TRUE(p);
    using Sdk = Platform::Ads::PlacementMediationSdk;
    EXPECT_EQ(Sdk::appKey(), "is-key");
    EXPECT_EQ(Sdk::consent(), false);
    EXPECT_EQ(Sdk::metaData()["do_not_sell"], "true");
    auto segment = Sdk::segment();
    EXPECT_EQ(segment["CancelPercent"], "30");
    // Dots in the version are spelled out as "dot", and the source loses its space, hyphen and
    // underscore.
    EXPECT_EQ(segment["VELMORAVersion"], "1dot24dot3");
    EXPECT_EQ(segment["AdSource"], "Facebookadsx");
    EXPECT_EQ(segment["FbInstalled"], "FALSE");
    EXPECT_GT(std::stol(segment["RAMMemory"]), 0);
    // A shown video's impression is logged as an analytics event but not queued for the endpoint.
    ASSERT_TRUE(RunUntil([] { return VELMORA::IsRewardedReady("General"); }, 600));
    VELMORA::ShowRewarded("General");
    RunSeconds(5);
    EXPECT_EQ(LogRecords("ad_impression").size(), 1u);
    EXPECT_EQ(LogRecords("impression_record").size(), 0u);

    struct Percent {
        int shown, cancelled;
        float expected;
    };
    // 12 cancelled of 10 would be 120 and is limited to 100. With nothing shown the result is 0,
    // so there is no division by zero.
    for (Percent c : {Percent{10, 3, 30}, Percent{10, 12, 100}, Percent{0, 5, 0}, Percent{4, 0, 0},
                      Percent{3, 1, 100.0f / 3}}) {
        // The running provider sees the new counts without a restart, because it reads them when
        // asked.
        Engine::Settings::SetInt("velmora_showed_video", c.shown);
        Engine::Settings::SetInt("velmora_canceled_video", c.cancelled);
        EXPECT_FLOAT_EQ(p->GetVideoCancelPercent(), c.expected);
    }
}

TEST_F(AdapterTest, MainNetworkImpressionsReachTheImpressionTrackerAndAnalytics) {
    IAdsProvider* p = Start("MP");
    ASSERT_TRUE(p);
    ASSERT_TRUE(RunUntil([] { return VELMORA::IsRewardedReady("General"); }, 600));
    VELMORA::ShowRewarded("General");
    RunSeconds(5);
    auto records = LogRecords("impression_record");
    // An ASSERT, because the lines below index the first record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["mediation"], "MoPub");
    EXPECT_DOUBLE_EQ(records[0]["revenue"].get<double>(), 0.012);
    EXPECT_EQ(records[0]["record"]["unit_id"], "r-unit");
    EXPECT_EQ(Platform::AttributionSdk::adRevenueSources(), (std::vector<std::string>{"MoPub"}));
}

// Callbacks at whatever moment the SDK thread gets to them (not in step with the frame): the
// hand-over to the main thread still gives every request its one outcome.
TEST_F(AdapterTest, FreeRunningCallbacksStillGiveEachRequestOneOutcome) {
    ConfigureSimulators([](AdSimulatorSettings& s) {
        s.callbacks = Platform::Ads::CallbackMode::Free;
        // One duplicate means each callback comes twice, and a closeEarly of 0.5 mixes paid and
        // cancelled videos. The total must not depend on which of them occurs.
        s.all.duplicateCallbacks = 1;
        s.all.closeEarly = 0.5;
        s.all.videoSeconds = 0.5;
    });
    IAdsProvider* p = Start("MP");
    ASSERT_TRUE(p);
    int outcomes = 0;
    bool offMain = false;
    // Takes any arguments, as the three events have different signatures. Copies of the lambda
    // still share both variables, which are captured by reference.
    auto count = [&](auto&&...) {
        ++outcomes;
        offMain = offMain || !Engine::MainThreadQueue::IsMainThread();
    };
    std::vector<Engine::ScopedConnection> c;
    c.emplace_back(p->VideoSuccessEvent.Add(count));
    c.emplace_back(p->VideoCaneceledEvent.Add(count));
    c.emplace_back(p->VideoFailEvent.Add(count));
    constexpr int kRequests = 12;
    for (int i = 0; i < kRequests; ++i) {
        ASSERT_TRUE(RunUntil([] { return VELMORA::IsRewardedReady("General"); }, 6000));
        int before = outcomes;
        VELMORA::ShowRewarded("General");
        ASSERT_TRUE(RunUntil([&] { return outcomes > before; }, 6000));
        // The first outcome ends the wait above. The extra time and the flush let late duplicates
        // arrive while they can still be counted, before the next request begins.
        RunSeconds(2);
        Platform::Ads::AdSimulators::FlushCallbacks();
    }
    RunSeconds(3);
    EXPECT_EQ(outcomes, kRequests);
    EXPECT_FALSE(offMain);
}

}  // namespace

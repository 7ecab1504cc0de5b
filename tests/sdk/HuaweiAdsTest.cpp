/*
 * Runs the Huawei adverts service against a simulated network and checks how requests end, when
 * loads are repeated and what happens to late notices. Start() picks the service through the
 * package name; simulator settings are applied before it, because loading can begin with the
 * start. The plug-in reports through a proxy object found by name, and the tests observe the
 * outcome as recorded events and logged requests.
 */
#include <algorithm>

#include "SdkFixture.h"
#include "engine/core/GameObject.h"
#include "platform/ads/SimulatedNetwork.h"
#include "platform/ads/StoreAdsPlugin.h"
#include "sdk/HuaweiAdsComponent.h"
#include "sdk/HuaweiAdsService.h"

using namespace Tessaro::HyperCasual;
using Platform::Ads::AdFormat;
using Platform::Ads::AdSimulatorSettings;
using Platform::Ads::StoreAdsPlugin;

namespace {

class HuaweiAdsTest : public SdkTest::SdkFixture {
protected:
    // The identifier and the merged settings must be in place before the adverts start, since they
    // decide the provider. The cast gives null if another provider was chosen, so callers assert
    // the result first.
    HuaweiAdsService* Start(SdkTest::Settings extra = {}) {
        Engine::Application::SetIdentifier("org.billow.runner.huawei");
        SdkTest::Settings config = SdkTest::BaseConfiguration();
        for (auto& [k, v] : extra) config[k] = v;
        WriteConfiguration(config);
        return dynamic_cast<HuaweiAdsService*>(StartWithAdverts());
    }
    // Game times at which the plug-in was asked to load a unit of `format`.
    std::vector<double> RequestTimes(const char* format) {
        std::vector<double> out;
        for (auto& r : LogRecords("ad_request"))
            if (r["network"] == "Huawei" && r["format"] == format) out.push_back(r["t"]);
        return out;
    }
    // Covers the four events a video can raise. Tests compare the recorded list as a whole, so a
    // repeated or additional event fails too.
    SdkTest::EventRecorder Watch(IAdsProvider* p) {
        SdkTest::EventRecorder r;
        r.Watch(p->VideoDisplayEvent, "display");
        r.Watch(p->VideoSuccessEvent, "success");
        r.Watch(p->VideoCaneceledEvent, "cancel");
        r.Watch(p->VideoFailEvent, "fail");
        return r;
    }
};

TEST_F(HuaweiAdsTest, InitializesThePluginWithTheFilesUnitsAndItsProxyObject) {
    // Test mode needs the word "true", in the letter cases tried here; "yes" and an empty text
    // leave it off. Each value gets a fresh start because the mode is passed on while starting.
    for (auto [mode, expected] : std::vector<std::pair<const char*, bool>>{
             {"true", true}, {"TRUE", true}, {"True", true}, {"yes", false}, {"", false}}) {
        SCOPED_TRACE(mode);
        VELMORA::ResetForTesting();
        Engine::EngineLoop::Reset();
        Engine::SceneManager::CreateScene("Test");
        HuaweiAdsService* s = Start({{"HUAWEI_ADS_TEST_MODE", mode}});
        ASSERT_TRUE(s);
        EXPECT_EQ(StoreAdsPlugin::testMode(), expected);
    }
    EXPECT_EQ(StoreAdsPlugin::unitId(0), "h-i");
    EXPECT_EQ(StoreAdsPlugin::unitId(1), "h-v");
    EXPECT_EQ(StoreAdsPlugin::unitId(2), "h-b");
    EXPECT_TRUE(StoreAdsPlugin::consent());
    Engine::GameObject* proxy = Engine::GameObject::Find(StoreAdsPlugin::kProxyObjectName);
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy->GetComponent<HuaweiAdsComponent>());
}

// The plug-in sends only "OnVideoClosed" for a video closed early: the request still ends, as
// cancelled, after the short wait.
TEST_F(HuaweiAdsTest, EveryVideoRequestEndsOnceWhateverThePluginSends) {
    // A row changes the simulated network and lists the events expected, in order.
    struct Case {
        const char* name;
        std::function<void(Platform::Ads::NetworkSettings&)> simulator;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Watched", [](auto&) {}, {"display", "success"}},
        {"ClosedEarly", [](auto& s) { s.closeEarly = 1; }, {"display", "cancel"}},
        {"RewardAfterTheClose",
         [](auto& s) { s.reward = Platform::Ads::RewardTiming::AfterClose; },
         {"display", "success"}},
        {"RepeatedNotices", [](auto& s) { s.duplicateCallbacks = 2; }, {"display", "success"}},
        {"NoCloseNoReward",
         [](auto& s) {
             s.dropCloseEvery = 1;
             s.reward = Platform::Ads::RewardTiming::Never;
         },
         {"display", "cancel"}},
        {"ShowFails", [](auto& s) { s.showFailEvery = 1; }, {"fail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VELMORA::ResetForTesting();
        Engine::EngineLoop::Reset();
        Engine::SceneManager::CreateScene("Test");
        ConfigureSimulators([&](AdSimulatorSettings& s) { c.simulator(s.all); });
        HuaweiAdsService* s = Start();
        ASSERT_TRUE(s);
        ASSERT_TRUE(RunUntil([&] { return s->IsVideoAvailable("General"); }, 600));
        SdkTest::EventRecorder r = Watch(s);
        // Counted after the first video is ready and before the show, so that any increase later
        // comes from the load that follows the end.
        int requestsBefore = static_cast<int>(RequestTimes("rewarded").size());
        s->ShowVideo("General");
        // With neither a close nor a reward, only the full-screen timeout can end the request, so
        // the run has to last beyond it. The other rows use the same time to show that no second
        // ending follows.
        RunSeconds(HuaweiAdsService::kFullscreenTimeoutSeconds + 10);
        EXPECT_EQ(r.fired, c.expected);
        EXPECT_FALSE(r.offMainThread);
        // After any end, also a failed show, the next video is asked for.
        EXPECT_GT(static_cast<int>(RequestTimes("rewarded").size()), requestsBefore);
    }
}

TEST_F(HuaweiAdsTest, AShowWithNothingLoadedFailsAtOnceAndReadinessStartsNoLoad) {
    // With nothing filled, no load succeeds, so the service stays empty for the whole test.
    ConfigureSimulators([](AdSimulatorSettings& s) { s.all.fill = 0; });
    HuaweiAdsService* s = Start({{"manual_interstitial_caching", "TRUE"}});
    ASSERT_TRUE(s);
    RunSeconds(1);
    SdkTest::EventRecorder r = Watch(s);
    s->ShowVideo("General");
    // No frame runs between the show and this check, so the failure must be raised inside the call
    // itself.
    EXPECT_EQ(r.fired, (std::vector<std::string>{"fail"}));
    auto& net = Platform::Ads::AdSimulators::Network("Huawei");
    int loads = net.loadsRequested(AdFormat::Interstitial);
    EXPECT_EQ(loads, 0) << "manual caching: nothing loaded at start";
    // Readiness may be asked repeatedly, and a query that started a load would undermine manual
    // caching.
    for (int i = 0; i < 10; ++i) {
        s->IsInterstitialReady("General");
        s->IsVideoAvailable("General");
    }
    EXPECT_EQ(net.loadsRequested(AdFormat::Interstitial), 0);
    s->ShowAdWithLocation("General");
    EXPECT_EQ(net.loadsRequested(AdFormat::Interstitial), 1)
        << "a show with nothing loaded asks for one";
    RunSeconds(10);
    EXPECT_EQ(net.loadsRequested(AdFormat::Interstitial), 1) << "its failure is not retried";
}

TEST_F(HuaweiAdsTest, FailedVideoLoadsAreRetriedAfterDoublingWaitsUpToTheCap) {
    ConfigureSimulators([](AdSimulatorSettings& s) {
        s.all.fill = 0;
        // Without latency the gaps between requests consist of the retry wait and a few frames
        // only.
        s.all.loadLatencyMin = s.all.loadLatencyMax = 0;
    });
    HuaweiAdsService* s = Start();
    ASSERT_TRUE(s);
    RunSeconds(300);
    std::vector<double> t = RequestTimes("rewarded");
    // Requests fall at about 0.5, 1.5, 3.5, 7.5, 15.5, 31.5, 63.5, 123.5, 183.5 and 243.5 seconds,
    // which makes ten within the 300; the seventh wait would be 64 and is capped at 60.
    ASSERT_GE(t.size(), 10u);
    // After the first load (0.5 s after start), each failure doubles the wait: 1, 2, 4 … 60.
    double wait = 0.5;
    for (size_t i = 1; i < t.size(); ++i) {
        wait = std::min(wait * 2, 60.0);
        SCOPED_TRACE(i);
        EXPECT_NEAR(t[i] - t[i - 1], wait, 2.5 / 60)
            << "one frame each for the load and its answer";
    }
}

TEST_F(HuaweiAdsTest, ABannerLoadedAfterItWasHiddenStaysHidden) {
    HuaweiAdsService* s = Start();
    ASSERT_TRUE(s);
    SdkTest::EventRecorder r;
    r.Watch(s->BannerShowEvent, "show");
    r.Watch(s->BannerHideEvent, "hide");
    s->ShowBanner();  // not loaded: asks for a load
    s->HideBanner();  // a full-screen advert is coming
    // Long enough for the load to complete while the banner is hidden; the late arrival must not
    // undo the hide.
    RunSeconds(1);
    EXPECT_TRUE(r.fired.empty());
    EXPECT_FALSE(Platform::Ads::AdSimulators::Network("Huawei").VisibleBanner());
    // The show after the load must bring the banner up within two frames and raise the only event
    // of the test.
    s->ShowBanner();
    RunFrames(2);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(Platform::Ads::AdSimulators::Network("Huawei").VisibleBanner());
}

TEST_F(HuaweiAdsTest, NoticesAfterTheProxyIsGoneGoNowhere) {
    HuaweiAdsService* s = Start();
    ASSERT_TRUE(s);
    Engine::GameObject* proxy = Engine::GameObject::Find(StoreAdsPlugin::kProxyObjectName);
    ASSERT_TRUE(proxy);
    SdkTest::EventRecorder r = Watch(s);
    // Removes only the receiver; the service lives on and is still being watched. The message
    // below is addressed by name, finds no object and must be dropped without an event.
    Engine::Object::DestroyImmediate(proxy);
    Engine::Messages::Send(StoreAdsPlugin::kProxyObjectName, "OnVideoRewarded", "");
    RunFrames(2);
    EXPECT_TRUE(r.fired.empty());
}

}  // namespace

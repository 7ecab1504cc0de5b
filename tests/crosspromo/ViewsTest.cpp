// The advert objects shown through the desktop web views and the embedded square's player:
// what the platform reports becomes the advert's events, once each, on the main thread.

#include "crosspromo/Banner.h"
#include "crosspromo/BannerController.h"
#include "crosspromo/EmbeddedSquare.h"
#include "crosspromo/Interstitial.h"
#include "crosspromo/InterstitialController.h"
#include "crosspromo/Rewarded.h"
#include "crosspromo/RewardedController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/video/VideoPlayer.h"
#include "platform/WebViewAdOverlay.h"
#include "support/EventWatcher.h"
#include "tests/crosspromo/CrossPromoSupport.h"

namespace CrossPromoTest {
namespace {

using Platform::WebViewAdOverlay;

const std::string kExample = std::string(BILLOW_SOURCE_DIR) + "/tools/backend/example/creatives/";
const std::string kClips = std::string(BILLOW_BINARY_DIR) + "/creatives/";

// Host pages come from the example backend, videos from the clips made at build time; an
// address names the file it stands for ("http://cdn.test/<id>.html" is a host page, ".mp4" the
// 1 s square clip unless the id names another clip).
class ViewsTest : public CrossPromoFixture {
protected:
    void SetUp() override {
        CrossPromoFixture::SetUp();
        downloads.localPathFor = [](const std::string& url) {
            std::string name = url.substr(url.rfind('/') + 1);
            if (name.ends_with(".html")) return kExample + "skyline-dash-video.html";
            if (name == "broken.mp4") return kClips + "not-a-video.mp4";
            if (name == "page.mp4") return kExample + "skyline-dash-video.html";
            return kClips + "square-1s.mp4";
        };
        Start();
    }
    // An advert of `unit` for an entry named `id`, its creatives on disk.
    template <class T>
    std::shared_ptr<T> Ready(AdUnit unit, std::vector<WaterfallEntry> entries) {
        Controller(unit).SetWaterfallsData(entries);
        downloads.FinishAll();
        return service->GetAd<T>();
    }
    WebViewAdOverlay& Overlay() { return *WebViewAdOverlay::Get(); }
    // Lets the platform's reports arrive: its thread, then the main thread's queue.
    void Deliver(int frames = 2) {
        Overlay().WaitForListenerCalls();
        RunFrames(frames);
    }
    int Seconds(float s) { return static_cast<int>(s * 60) + 1; }
};

TEST_F(ViewsTest, AnInterstitialIsShownClickedAndClosedThroughTheWebView) {
    auto ad = Ready<Interstitial>(AdUnit::Interstitial, {Entry("A")});
    ASSERT_TRUE(ad);
    BillowTest::EventWatcher<> shown(ad->Shown), hidden(ad->Hidden), failed(ad->ShowFailed),
        clicked(ad->Clicked);
    ad->Show();
    Deliver();
    EXPECT_EQ(shown.Count(), 1u);
    EXPECT_EQ(Overlay().fullscreenId(), ad->identifier());
    EXPECT_EQ(Events("cp_impression").size(), 1u);

    Overlay().callToActionButton()->Press();
    EXPECT_TRUE(RunUntil([&] { return clicked.Count() == 1; }));
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:1/A"})
        << "an unreachable tracking server opens the tracking link itself, once";

    Overlay().closeButton()->Press();
    RunFrames(2);
    EXPECT_EQ(hidden.Count(), 0u) << "closed before its countdown";
    RunFrames(Seconds(WebViewAdOverlay::kCloseDelay));
    Overlay().closeButton()->Press();
    RunFrames(2);
    EXPECT_EQ(hidden.Count(), 1u);
    EXPECT_EQ(failed.Count(), 0u);
    EXPECT_TRUE(ad->isDestroyed());
    EXPECT_EQ(dynamic_cast<InterstitialController&>(Controller(AdUnit::Interstitial)).ActiveAds(),
              0u);

    BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
    ad->Show();
    RunFrames(2);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "This ad is disposed"), 1u);
    EXPECT_EQ(shown.Count(), 1u);
}

TEST_F(ViewsTest, AnAdvertHeldPastTheServicesShutDownCanStillBeLetGo) {
    // Whoever showed an advert may hold it until after the service and its controllers are
    // gone (the game's objects are destroyed after the framework at quit); letting it go then
    // touched the freed controller (seen by the address sanitizer).
    auto interstitial = Ready<Interstitial>(AdUnit::Interstitial, {Entry("A")});
    auto banner = Ready<Banner>(AdUnit::Banner, {Entry("B")});
    auto rewarded = Ready<Rewarded>(AdUnit::Rewarded, {Entry("C")});
    ASSERT_TRUE(interstitial && banner && rewarded);
    service->Deinitialize();
    service.reset();
    interstitial->Destroy();
    banner->Destroy();
    rewarded->Destroy();
    EXPECT_TRUE(interstitial->isDestroyed());
}

TEST_F(ViewsTest, ARewardedAdvertGrantsTheRewardOnlyWhenWatchedToTheEnd) {
    for (bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "watched" : "closed early");
        auto ad = Ready<Rewarded>(AdUnit::Rewarded, {Entry("A")});
        ASSERT_TRUE(ad);
        std::vector<std::string> order;
        ad->HiddenWithResult.Add(
            [&](bool granted) { order.push_back(granted ? "granted" : "none"); });
        ad->Hidden.Add([&] { order.push_back("hidden"); });
        ad->Show();
        Deliver();
        ASSERT_EQ(Overlay().fullscreenId(), ad->identifier());
        if (watch) RunFrames(Seconds(WebViewAdOverlay::kRewardDelay));
        Overlay().closeButton()->Press();
        // The listener hears it on the platform's thread; nothing happens before the main
        // thread's next drain.
        Overlay().WaitForListenerCalls();
        EXPECT_TRUE(order.empty());
        RunFrames(2);
        EXPECT_EQ(order, (std::vector<std::string>{watch ? "granted" : "none", "hidden"}));
        EXPECT_EQ(ad->GrantReward(), watch);
    }
}

TEST_F(ViewsTest, ABannerReportedShownTwiceCountsOneImpression) {
    auto banner = Ready<Banner>(AdUnit::Banner, {Entry("A")});
    ASSERT_TRUE(banner);
    BillowTest::EventWatcher<> shown(banner->Shown);
    banner->Show();
    Deliver();
    Engine::Messages::Send(WebViewAdOverlay::kBannerReceiver, "OnBannerShown",
                           banner->identifier());
    RunFrames(2);
    EXPECT_EQ(shown.Count(), 2u);
    EXPECT_EQ(Events("cp_impression").size(), 1u);
    EXPECT_TRUE(Overlay().bannerStrip()->activeSelf());

    banner->Hide();
    EXPECT_FALSE(Overlay().bannerStrip()->activeSelf());
    banner->Show();  // hidden for reuse, shown again
    Deliver();
    EXPECT_EQ(shown.Count(), 3u);
    banner->Destroy();
    RunFrames(2);
    EXPECT_EQ(dynamic_cast<BannerController&>(Controller(AdUnit::Banner)).RegisteredBanners(), 0u);
}

TEST_F(ViewsTest, CreativesThatCannotBeShownEndInShowFailedOnce) {
    struct Case {
        const char* name;
        WaterfallEntry entry;
    };
    const Case cases[] = {
        {"undecodable video", Entry("broken")},
        {"a page where the video should be", Entry("page")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
        auto ad = Ready<Interstitial>(AdUnit::Interstitial, {c.entry});
        ASSERT_TRUE(ad);
        BillowTest::EventWatcher<> shown(ad->Shown), failed(ad->ShowFailed), hidden(ad->Hidden);
        ad->Show();
        Deliver();
        EXPECT_EQ(failed.Count(), 1u);
        EXPECT_EQ(shown.Count() + hidden.Count(), 0u);
        EXPECT_TRUE(Overlay().fullscreenId().empty());
        EXPECT_EQ(
            dynamic_cast<InterstitialController&>(Controller(AdUnit::Interstitial)).ActiveAds(),
            0u);
    }
    // The same advert shown twice is shown once.
    auto ad = Ready<Interstitial>(AdUnit::Interstitial, {Entry("A")});
    BillowTest::EventWatcher<> shown(ad->Shown);
    BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
    ad->Show();
    ad->Show();
    Deliver();
    EXPECT_EQ(shown.Count(), 1u);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning, "already being shown"), 1u);
}

TEST_F(ViewsTest, TheEmbeddedSquareLoopsMovesOnOrHidesAsItsFlagsSay) {
    struct Case {
        const char* name;
        bool autoNext, loop;
        size_t impressions;  // after two and a half lengths of the video
        bool hidden;
    };
    const Case cases[] = {
        {"loops one video", false, true, 1, false},
        {"hides at the end", false, false, 1, true},
        {"moves on to the next advert", true, true, 3, false},  // A, B, A
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto square = Ready<EmbeddedSquare>(AdUnit::EmbeddedSquare, {Entry("A"), Entry("B")});
        ASSERT_TRUE(square);
        square->AutoDisplayNextCreation = c.autoNext;
        square->LoopCreationInManualMode = c.loop;
        auto* host = Engine::GameObject::Create("Square" + std::to_string(run++));
        int hiddenCalls = 0;
        const size_t before = Events("cp_impression").size();
        square->Show(std::make_shared<Engine::Texture>(4, 4), host,
                     [&](EmbeddedSquare&) { ++hiddenCalls; });
        RunFrames(150);
        EXPECT_EQ(Events("cp_impression").size() - before, c.impressions);
        EXPECT_EQ(square->isDestroyed(), c.hidden);
        EXPECT_EQ(hiddenCalls, c.hidden ? 1 : 0);
        if (!c.hidden) {
            ASSERT_TRUE(square->videoPlayer());
            EXPECT_TRUE(square->videoPlayer()->isPlaying());
            square->Hide();
        }
    }
}

TEST_F(ViewsTest, TheEmbeddedSquareTakesOneClickAtATimeAndRefusesThePlainShow) {
    auto square = Ready<EmbeddedSquare>(AdUnit::EmbeddedSquare, {Entry("A")});
    ASSERT_TRUE(square);
    BillowTest::EventWatcher<> clicked(square->Clicked);
    square->AutoDisplayNextCreation = false;
    auto* host = Engine::GameObject::Create("Square");
    square->Show(std::make_shared<Engine::Texture>(4, 4), host, [](EmbeddedSquare&) {});
    RunFrames(1);
    // The click's behaviour is to show the next video (the one advert again, with a second
    // impression); the second click comes while the first is still being handled.
    square->Click();
    square->Click();
    EXPECT_EQ(clicked.Count(), 1u);
    EXPECT_FALSE(square->isDestroyed());
    EXPECT_EQ(Events("cp_impression").size(), 2u);
    BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
    auto other = Ready<EmbeddedSquare>(AdUnit::EmbeddedSquare, {Entry("A")});
    ASSERT_TRUE(other);
    other->Show();
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "not supported for an embedded square"), 1u);
    EXPECT_TRUE(RunUntil([&] { return opened.size() == 1; })) << "the click was not handled once";
}

}  // namespace
}  // namespace CrossPromoTest

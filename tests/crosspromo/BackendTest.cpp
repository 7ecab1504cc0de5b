// Against a billow-backend of the test's own: waterfalls fetched over HTTP become queued and
// ready adverts, creatives come through the assets service, and clicks are resolved by the
// tracking server's answers.

#include <httplib.h>

#include <thread>

#include "assets/AssetsService.h"
#include "crosspromo/BackendWaterfallsSource.h"
#include "crosspromo/Interstitial.h"
#include "platform/ServiceEndpoints.h"
#include "support/BackendFixture.h"
#include "tests/crosspromo/CrossPromoSupport.h"

namespace CrossPromoTest {
namespace {

// Runs the cross promotion service over real HTTP on the loopback address and checks the adverts,
// logged events and opened links that result. SetUp redirects the platform's endpoints before a
// service exists; StartWithBackend then builds the assets service and the cross promotion service,
// joined by a downloader that passes creatives from one to the other. Answers come in while frames
// run, so the tests wait on a condition with RunUntil and do not count on a result straight after
// a call.
class BackendTest : public CrossPromoFixture {
protected:
    void SetUp() override {
        CrossPromoFixture::SetUp();
        Platform::ServiceEndpoints::UseBackend(backend.url());
        // The identifier outlives the test, so the old one is kept for TearDown. The backend files
        // its waterfalls under the new one, as the path waterfalls/org.billow.runner/default.json
        // below shows.
        previousId = Engine::Application::identifier();
        Engine::Application::SetIdentifier("org.billow.runner");
    }
    void TearDown() override {
        // The base goes first because it shuts down the cross promotion service, whose downloader
        // still uses the assets service. The pointer is null when a test has already let its
        // assets service go.
        CrossPromoFixture::TearDown();
        if (assets) assets->Deinitialize();
        Platform::ServiceEndpoints::Reset();
        Engine::Application::SetIdentifier(previousId);
    }
    // The service with the shipped source (replaced by the backend's for a run pointed at a
    // backend) and a real assets service for its creatives.
    void StartWithBackend() {
        WriteConfig(Node());
        assets = std::make_shared<Talvane::Assets::AssetsService>();
        assets->Initialize();
        service = std::make_shared<CrossPromoService>();
        // Set before Initialize, so that the first waterfall's creatives already take this route.
        // The lambda holds its own shared pointer, which keeps the assets service alive for as
        // long as the downloader exists, even after the fixture's pointer is reset.
        service->GetAssetsDownloadManager()->SetDownloader(
            [a = assets](const std::string& url, AssetsDownloadManager::Succeeded ok,
                         AssetsDownloadManager::Failed fail) {
                a->DownloadTemporaryResource(
                    url, 1, {}, [ok](const auto& d) { ok(d->DestinationPath()); },
                    [fail](const auto& d) { fail(d ? d->Error() : "no download"); });
                return true;
            });
        service->Initialize();
    }
    // Runs the click walk for an advert whose click address is `clickUrl` to its end.
    void Click(const std::string& clickUrl) {
        DisplayedAdInfo info;
        info.placementIdentifier = "default";
        info.clickTrackingUrl = clickUrl;
        auto task = service->ExecuteClickAsync(AdUnit::Interstitial, info);
        // Polling runs frames, which lets work queued for the main thread go on. A failed ASSERT
        // leaves only this helper, so the calling test carries on with its own checks.
        ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
        EXPECT_TRUE(task.IsCompletedSuccessfully());
    }

    BillowTest::BackendFixture backend;
    std::shared_ptr<Talvane::Assets::AssetsService> assets;
    std::string previousId;
};

TEST_F(BackendTest, AWaterfallFromTheBackendBecomesReadyAdvertsOfEveryUnit) {
    StartWithBackend();
    ASSERT_TRUE(RunUntil([&] { return service->IsAdAvailable(AdUnit::Interstitial); }));
    auto ad = service->GetAd<Interstitial>();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->currentlyDisplayedAdInfo().promotedAppId, "com.billow.skylinedash");
    EXPECT_TRUE(ad->localContentAssetUrl().ends_with(".mp4"));
    EXPECT_TRUE(ad->localHostAssetUrl().ends_with(".html"));
    for (AdUnit unit : AllAdUnits) EXPECT_TRUE(Controller(unit).IsAvailable()) << ToString(unit);
    auto fetched = Events("cp_waterfall_fetched");
    // Exactly one fetch is expected although the loop above found every unit filled: the units
    // share one waterfall of two entries.
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0]["entries"], 2);
    // One download per address (two adverts, a page and a video each), shared by every unit
    // that needs it.
    EXPECT_TRUE(RunUntil([&] { return Events("cp_creative_downloaded").size() >= 4; }));
    // The wait above ends at four or more downloads. Ten further frames give a surplus one time to
    // show before the exact count of 2 adverts x 2 files = 4 is checked.
    RunFrames(10);
    EXPECT_EQ(Events("cp_creative_downloaded").size(), 4u);
}

TEST_F(BackendTest, AWaterfallThatCannotBeHadLeavesEveryUnitWithoutAdverts) {
    struct Case {
        const char* name;
        std::function<void(BillowTest::BackendFixture&)> arrange;
    };
    // The first body breaks off after a key and cannot be parsed, the second parses but is an
    // object where an array is expected, and the third never gets as far as a body to parse.
    const Case cases[] = {
        {"not JSON",
         [](auto& b) {
             b.WriteContent("waterfalls/org.billow.runner/default.json", "[{\"internalId\":");
         }},
        {"not an array",
         [](auto& b) { b.WriteContent("waterfalls/org.billow.runner/default.json", "{}"); }},
        {"server error", [](auto& b) { b.SetFault("waterfalls:status=503"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before arrange, which sets up this case's content or fault on the fresh
        // backend.
        backend.Reset();
        c.arrange(backend);
        BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
        // The event log spans all the cases. Without this starting count, the second case's wait
        // would end at once on the event left by the first.
        const size_t before = Events("cp_waterfall_failed").size();
        StartWithBackend();
        ASSERT_TRUE(RunUntil([&] { return Events("cp_waterfall_failed").size() > before; }));
        EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "[CP] "), 1u);
        for (AdUnit unit : AllAdUnits) EXPECT_EQ(service->GetAd(unit), nullptr);
        // The next round overwrites both pointers, so TearDown would reach only the last pair.
        // Resetting assets also keeps TearDown from deinitializing it a second time.
        service->Deinitialize();
        assets->Deinitialize();
        assets.reset();
    }
}

TEST_F(BackendTest, AClickOpensWhatTheTrackingServerAnswers) {
    backend.WriteContent("clicks.json", R"json({
        "skyline-dash": "https://play.google.com/store/apps/details?id=com.billow.skylinedash",
        "web": "https://games.example.com/pebble-hop"})json");
    // The backend sends only web addresses; a tracking server of the test's own sends others.
    httplib::Server evil;
    // The captured last part of the path picks the answer: "script" gives a javascript: address,
    // anything else a file: address.
    evil.Get(R"(/to/(.+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location",
                       req.matches[1] == "script" ? "javascript:alert(1)" : "file:///etc/passwd");
    });
    // Binding is separate from listening because the port must be known for the addresses below,
    // while listen_after_bind blocks its thread until stop is called.
    const int evilPort = evil.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { evil.listen_after_bind(); });
    const std::string redirect = "http://127.0.0.1:" + std::to_string(evilPort) + "/to/";
    StartWithBackend();
    struct Case {
        const char* name;
        std::string clickUrl;
        const char* fault;
        std::vector<std::string> opened;
    };
    const std::string click = backend.url("/click/");
    // A store page becomes a market: address carrying the same id, and other web pages open as
    // they are. Where no redirect target is had, the click address itself opens. An empty list
    // means that nothing may open, whether the unsuitable address comes from the server or from
    // the advert.
    const Case cases[] = {
        {"302 to the store's web page",
         click + "skyline-dash",
         "",
         {"market://details?id=com.billow.skylinedash"}},
        {"302 to another page", click + "web", "", {"https://games.example.com/pebble-hop"}},
        {"200, no redirect",
         backend.url("/creatives/skyline-dash.html"),
         "",
         {backend.url("/creatives/skyline-dash.html")}},
        {"302 without Location", click + "web", "click:status=302", {click + "web"}},
        {"unreachable server", "http://127.0.0.1:1/x", "", {"http://127.0.0.1:1/x"}},
        {"302 to javascript:", redirect + "script", "", {}},
        {"302 to file:", redirect + "file", "", {}},
        {"no click address", "", "", {}},
        {"a click address that is no web address", "javascript:alert(2)", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.ClearFaults();
        // An empty string means no fault. Faults are cleared first, or the 302 without Location
        // would carry over into the cases after it.
        if (*c.fault) backend.SetFault(c.fault);
        opened.clear();
        BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
        Click(c.clickUrl);
        EXPECT_EQ(opened, c.opened);
    }
    // stop makes the listening call return, so that join can finish. An ASSERT in the loop above
    // would skip both lines on failure and destroy a joinable thread, which terminates the
    // process.
    evil.stop();
    serving.join();
}

}  // namespace
}  // namespace CrossPromoTest

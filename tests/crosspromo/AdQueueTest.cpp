// Waterfalls become queued adverts per unit and placement; creatives are fetched ahead of need
// and adverts served only once the creatives their unit shows are on disk.

#include "crosspromo/AdQueue.h"
#include "crosspromo/AdUnitControllerBase.h"
#include "crosspromo/IAd.h"
#include "crosspromo/Interstitial.h"
#include "tests/crosspromo/CrossPromoSupport.h"

namespace CrossPromoTest {
namespace {

// Hands waterfalls to the ad unit controllers and checks which creatives are requested and which
// advert is served. The fixture's downloads complete only when a test says so, which lets it stop
// between a video and its host page or make one fail. Each test calls Start before it uses the
// service or a controller. Served reduces an advert to a name that can be compared, with "none"
// for no advert and "(square)" for one that is not a web view; asking for it does not advance the
// queue.
class AdQueueTest : public CrossPromoFixture {
protected:
    std::string Served(AdUnit unit = AdUnit::Interstitial,
                       const std::string& placement = "default") {
        auto ad = service->GetAd(unit, placement);
        // The cast gives null both for a missing advert and for one of another type, so the line
        // below has to look at the original pointer to tell them apart.
        auto* web = dynamic_cast<WebViewAd*>(ad.get());
        return web ? web->currentlyDisplayedAdInfo().promotedAppName : (ad ? "(square)" : "none");
    }
};

TEST_F(AdQueueTest, PrefetchesTheFirstAdvertAndServesItUntilTheQueueAdvances) {
    Start();
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A"), Entry("B"), Entry("C")});
    // Only the first entry is fetched at this point, its video before its host page.
    EXPECT_EQ(downloads.started,
              (std::vector<std::string>{"http://cdn.test/A.mp4", "http://cdn.test/A.html"}));
    EXPECT_EQ(Served(), "none");
    downloads.Finish("http://cdn.test/A.mp4");
    EXPECT_EQ(Served(), "none") << "served before its host page was on disk";
    downloads.Finish("http://cdn.test/A.html");
    auto first = service->GetAd(AdUnit::Interstitial);
    auto second = service->GetAd(AdUnit::Interstitial);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "each request makes a new advert object";
    EXPECT_EQ(Served(), "A");
    // All three entries are reported as queued when the waterfall arrives, although only A's
    // creatives have been fetched.
    EXPECT_EQ(Events("cp_ad_queued").size(), 3u);

    Controller(AdUnit::Interstitial).AdvanceQueue("default");
    // Advancing by one step makes B the entry to prepare, and C still waits for its turn.
    EXPECT_TRUE(downloads.IsPending("http://cdn.test/B.mp4"));
    EXPECT_FALSE(downloads.IsPending("http://cdn.test/C.mp4"));
    downloads.FinishAll();
    EXPECT_EQ(Served(), "B");
    EXPECT_EQ(Served(AdUnit::Interstitial, "elsewhere"), "none");
}

TEST_F(AdQueueTest, AnAdvertPassedOverForMissingCreativesIsServedFirstOnceTheyArrive) {
    Start(Node("Talvane.CrossPromo.EmptyWaterfallsSource", 2));
    // Unlike in the test above, B's files can be finished without advancing the queue, so with
    // this setting B is fetched alongside A.
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A"), Entry("B"), Entry("C")});
    ASSERT_TRUE(downloads.Finish("http://cdn.test/B.mp4"));
    ASSERT_TRUE(downloads.Finish("http://cdn.test/B.html"));
    EXPECT_EQ(Served(), "B");
    // The cast reaches the queue itself, whose record of passed-over positions the service does
    // not offer.
    auto queue =
        dynamic_cast<AdUnitControllerBase&>(Controller(AdUnit::Interstitial)).Queue("default");
    EXPECT_EQ(queue->notReadyElements(), std::vector<int32_t>{0});
    EXPECT_EQ(Served(), "B");
    EXPECT_EQ(queue->notReadyElements(), std::vector<int32_t>{0}) << "recorded twice";
    downloads.FinishAll();
    // A stands at position 0 and was noted as passed over, so it goes ahead of B as soon as its
    // files are there.
    EXPECT_EQ(Served(), "A");
}

TEST_F(AdQueueTest, InstalledAppsAndFailedCreativesAreNeverFetchedOrServed) {
    // The desktop's package manager reads the installed apps from the data folder.
    const std::string list = root + "/data/" + Platform::DesktopActivity::kInstalledPackagesFile;
    std::filesystem::create_directories(root + "/data");
    // The temporary stream closes at the end of this statement, so the list is fully written
    // before it is loaded below. Loading comes before Start and the waterfall, so A is already
    // known as installed when the queue chooses what to fetch.
    std::ofstream(list) << R"(["com.example.A", "com.example.unrelated"])";
    ASSERT_TRUE(Platform::DesktopActivity::LoadInstalledPackages(list));
    Start();
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A"), Entry("B"), Entry("C")});
    EXPECT_FALSE(downloads.IsPending("http://cdn.test/A.mp4")) << "an installed app was fetched";
    ASSERT_TRUE(downloads.IsPending("http://cdn.test/B.mp4"));
    // B's video cannot be had: the queue moves on to C instead of waiting for ever.
    {
        // The capture lasts only for this block, so the count below covers the error of this one
        // failed download.
        BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
        downloads.Finish("http://cdn.test/B.mp4", false);
        EXPECT_EQ(
            logs.Count(Engine::LogLevel::Error, "Could not download asset http://cdn.test/B.mp4"),
            1u);
    }
    EXPECT_TRUE(downloads.IsPending("http://cdn.test/C.mp4"));
    downloads.FinishAll();
    EXPECT_EQ(Served(), "C");
    // Three steps take a queue of three entries once round. A is installed and B has failed, so
    // every step has to end at C again.
    for (int i = 0; i < 3; ++i) {
        Controller(AdUnit::Interstitial).AdvanceQueue("default");
        EXPECT_EQ(Served(), "C") << "step " << i;
    }
    // Going past B again does not try it or report it a second time.
    EXPECT_EQ(Events("cp_creative_failed").size(), 1u);
}

TEST_F(AdQueueTest, EachUnitDemandsItsOwnCreatives) {
    Start();
    // No host page: the square may play it, the banner may not show it.
    for (AdUnit unit : {AdUnit::Banner, AdUnit::EmbeddedSquare})
        Controller(unit).SetWaterfallsData({Entry("A", "default", false)});
    downloads.FinishAll();
    // Being available and being served are different questions: the banner has a queued advert,
    // yet none is handed out because its host page is missing.
    EXPECT_TRUE(service->IsAdAvailable(AdUnit::Banner));
    EXPECT_EQ(Served(AdUnit::Banner), "none");
    EXPECT_EQ(Served(AdUnit::EmbeddedSquare), "(square)");
    // An empty placement name does not stand for the default one.
    EXPECT_FALSE(service->IsAdAvailable(AdUnit::Banner, ""));

    // A second waterfall replaces the first; adverts handed out before stay usable.
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A")});
    downloads.FinishAll();
    auto old = service->GetAd<Interstitial>();
    ASSERT_TRUE(old);
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("D")});
    // A's creatives are still on disk, but A is no longer in the waterfall, and D's have not
    // arrived, so there is nothing to serve.
    EXPECT_EQ(Served(), "none");
    // The test still holds the advert, and replacing the queue must neither destroy it nor change
    // what it shows.
    EXPECT_FALSE(old->isDestroyed());
    EXPECT_EQ(old->currentlyDisplayedAdInfo().promotedAppName, "A");
}

}  // namespace
}  // namespace CrossPromoTest

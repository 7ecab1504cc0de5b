// The service's start-up and tear-down, its lookups and its impression and click walks.

#include "crosspromo/DefaultClickTarget.h"
#include "crosspromo/IAd.h"
#include "crosspromo/IClickTarget.h"
#include "crosspromo/Interstitial.h"
#include "crosspromo/RedirectAndOpenStoreClickTarget.h"
#include "foundation/exceptions/Exceptions.h"
#include "tests/crosspromo/CrossPromoSupport.h"

namespace CrossPromoTest {
namespace {

// Checks the service's life cycle and lookups, mostly through Start, which writes the
// configuration, sets the scripted downloader and only then initializes. The configured source
// delivers no adverts, so a test that needs some hands entries straight to a controller and
// finishes their downloads before asking the service for one. The first test bypasses Start, since
// it needs configurations under which initialization fails.
class ServiceTest : public CrossPromoFixture {};

TEST_F(ServiceTest, AnUnusableSourceLeavesTheServiceUninitialisedAndEveryRequestAbsent) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> node;
        const char* error;
    };
    // A class name that is unknown and one that exists but is not a source end in the same error.
    // A missing node has its own message.
    const Case cases[] = {
        {"no node", std::nullopt, "The waterfall source is not set!"},
        {"unknown class", Node("Talvane.CrossPromo.NoSuchSource"),
         "not assignable to IWaterfallsSource"},
        {"not a source", Node("Talvane.CrossPromo.DefaultClickTarget"),
         "not assignable to IWaterfallsSource"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
        WriteConfig(c.node);
        // A local service, separate from the fixture's, so TearDown does not reach it and each
        // case must deinitialize it, even though its start-up failed.
        auto s = std::make_shared<CrossPromoService>();
        s->Initialize();
        EXPECT_FALSE(s->IsInitialized());
        EXPECT_EQ(logs.Count(Engine::LogLevel::Error, c.error), 1u);
        // Requests to a service that did not start answer false or null; they do not throw.
        EXPECT_FALSE(s->IsAdAvailable(AdUnit::Interstitial));
        EXPECT_EQ(s->GetAd(AdUnit::Interstitial), nullptr);
        s->Deinitialize();
    }
}

TEST_F(ServiceTest, TheShippedSourceDeliversNothingAndTheTargetsAreOrderedByPriority) {
    Start();
    ASSERT_TRUE(service->IsInitialized());
    for (AdUnit unit : AllAdUnits) {
        EXPECT_FALSE(service->IsAdAvailable(unit));
        EXPECT_EQ(service->GetAd(unit), nullptr);
        EXPECT_FALSE(Controller(unit).IsAvailable());
    }
    ASSERT_EQ(service->ClickTargets().size(), 2u);
    // The higher priority stands first in the list, so the target at -1000 comes after the one at
    // 80.
    EXPECT_EQ(service->ClickTargets()[0]->Priority(), 80);
    EXPECT_EQ(service->ClickTargets()[1]->Priority(), -1000);
    EXPECT_TRUE(service->ImpressionTargets().empty());
    EXPECT_EQ(service->GetAssetsDownloadManager()->MaximumActiveDownloads(), 3);

    // Tear-down empties the click targets and drops the configuration node, so the second start-up
    // cannot lean on what the first one loaded.
    service->Deinitialize();
    EXPECT_FALSE(service->IsInitialized());
    EXPECT_TRUE(service->ClickTargets().empty());
    EXPECT_EQ(service->ConfigNode(), nullptr);
    service->Initialize();
    EXPECT_TRUE(service->IsInitialized()) << "a second start-up after a tear-down";
}

TEST_F(ServiceTest, MisusedUnitsAndClassesRaiseArgumentErrors) {
    Start();
    EXPECT_EQ(CrossPromoService::ConvertTypeToAdUnit<Interstitial>(), AdUnit::Interstitial);
    // The template accepts any of these classes at compile time and rejects a wrong one only when
    // run. The try block lets the message be compared as well as the exception's type.
    try {
        CrossPromoService::ConvertTypeToAdUnit<DefaultClickTarget>();
        ADD_FAILURE() << "no error";
    } catch (const Talvane::ArgumentException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Unsupported ad type: Talvane.CrossPromo.DefaultClickTarget");
    }
    // The value 7 is cast past the known units and raises the range error, unlike the wrong class
    // above.
    EXPECT_THROW(service->GetAdUnitController(static_cast<AdUnit>(7)),
                 Talvane::ArgumentOutOfRangeException);
    BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
    // An empty placement is reported in the log, not thrown.
    Controller(AdUnit::Interstitial).AdvanceQueue("");
    EXPECT_EQ(logs.Count(Engine::LogLevel::Error, "placement"), 1u);
}

TEST_F(ServiceTest, AnImpressionMovesTheQueueOnAndIsLoggedWithoutATarget) {
    Start();
    Controller(AdUnit::Interstitial).SetWaterfallsData({Entry("A"), Entry("B")});
    downloads.FinishAll();
    auto ad = service->GetAd<Interstitial>();
    ASSERT_TRUE(ad);
    BillowTest::LogCapture logs;
    ad->Impress();
    // The repeat on the same advert must count for nothing: one warning, one event, and a queue
    // that has moved by one entry, so that B comes next.
    ad->Impress();
    RunFrames(1);
    EXPECT_EQ(logs.Count(Engine::LogLevel::Warning,
                         "[cp] Could not find suitable target for impression!"),
              1u);
    ASSERT_EQ(Events("cp_impression").size(), 1u);
    // The configuration keeps one advert in advance, so B's files may have been requested only
    // after A's impression. They must be finished before B can be handed out.
    downloads.FinishAll();
    auto next = service->GetAd<Interstitial>();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->currentlyDisplayedAdInfo().promotedAppName, "B");
}

}  // namespace
}  // namespace CrossPromoTest

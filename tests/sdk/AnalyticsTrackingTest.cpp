// Analytics tracking: the advert events and counts the tracker logs through the binding, and
// the desktop wrapper that takes them to the backend's collector once the consent allows it.

#include "SdkFixture.h"
#include "platform/AnalyticsUploader.h"
#include "sdk/AnalyticsTracker.h"
#include "sdk/FirebaseBinding.h"
#include "support/BackendFixture.h"

using namespace Tessaro::HyperCasual;
using nlohmann::json;

namespace {

class AnalyticsTrackingTest : public SdkTest::SdkFixture {
protected:
    // The wrapper's events as "name" or "name key=value ..." (parameters in key order).
    static std::vector<std::string> Events() {
        std::vector<std::string> out;
        for (const auto& e : Platform::AnalyticsWrapper::events()) {
            std::string line = e.name;
            for (auto& [k, v] : e.params.items()) line += " " + k + "=" + JsonText(v);
            out.push_back(line);
        }
        return out;
    }
    static std::string JsonText(const json& v) {
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
};

TEST_F(AnalyticsTrackingTest, DisplaysFillsAndFailuresBecomeEventsAndMilestones) {
    AnalyticsTracker tracker;
    struct Step {
        std::function<void()> call;
        std::vector<std::string> events;
    } steps[] = {
        {[&] { tracker.TrackDisplay(AdType::interstitial, "level_end"); },
         {"ad ad_location=level_end ad_type=interstitial"}},
        {[&] { tracker.TrackDisplay(AdType::banner, "bottom"); }, {}},
        {[&] { tracker.TrackFill(AdType::banner); }, {}},
        {[&] { tracker.TrackAdFail(AdType::banner, "bottom"); }, {}},
        {[&] { tracker.TrackFill(AdType::rewarded); }, {"ad_fill ad_type=rewarded"}},
        {[&] { tracker.TrackAdFail(AdType::interstitial, "start"); },
         {"ad_fail ad_location=start ad_type=interstitial"}},
        {[&] {
             for (int i = 0; i < 3; ++i) tracker.TrackDisplay(AdType::interstitial, "x");
         },
         {"ad ad_location=x ad_type=interstitial", "ad ad_location=x ad_type=interstitial",
          "ad ad_location=x ad_type=interstitial"}},
        // The fifth display since installation: its events, then the milestone.
        {[&] { tracker.TrackDisplay(AdType::rewarded, "shop"); },
         {"ad ad_location=shop ad_type=rewarded", "ad_video ad_location=shop", "ads_5"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        Platform::AnalyticsWrapper::ResetForTesting();
        steps[i].call();
        EXPECT_EQ(Events(), steps[i].events);
    }
    EXPECT_EQ(Engine::Settings::GetInt("vel_displayed_ads_count"), 5) << "banners do not count";
    // The count goes on from what is stored; the next milestone is 10.
    Platform::AnalyticsWrapper::ResetForTesting();
    for (int i = 0; i < 5; ++i) tracker.TrackDisplay(AdType::interstitial, "x");
    EXPECT_EQ(Events().back(), "ads_10");
}

TEST_F(AnalyticsTrackingTest, LogOnceHoldsAcrossRunsAndADesktopIsNoTablet) {
    FirebaseBinding::LogEventOnce("first_open");
    FirebaseBinding::LogEventOnce("first_open");
    Engine::Settings::Close();  // the next run reads the stored flag
    FirebaseBinding::LogEventOnce("first_open");
    AnalyticsTracker tracker;
    // The desktop's activity has no display metrics to read: not a tablet.
    EXPECT_FALSE(AnalyticsTracker::IsTablet());
    tracker.TrackNoTablet();
    tracker.TrackNoTablet();
    EXPECT_EQ(Events(), (std::vector<std::string>{"first_open", "no_tablet"}));
    EXPECT_EQ(Engine::Settings::GetInt("event_first_open_tracked"), 1);
}

TEST_F(AnalyticsTrackingTest, EventsReachTheCollectorOnlyOnceTheConsentIsGranted) {
    BillowTest::BackendFixture backend;
    Platform::AnalyticsUploader::Settings s;
    s.queueFile = root + "/data/analytics/queue.jsonl";
    s.collectorUrl = backend.url("/analytics/events");
    Platform::AnalyticsUploader::Install(s);
    VELMORA::SendEvent("before_consent", {{"level", int32_t(3)}, {"shop", std::string("gems")}});
    VELMORA::SetProperty("ad_network", "organic");
    RunFrames(30);
    EXPECT_TRUE(backend.AnalyticsEvents().empty()) << "nothing leaves before the answer";
    // The analytics answer comes: the facade gives it to the wrapper, which sends what waited.
    GrantAll();
    VELMORA::StartVELMORA();
    EXPECT_EQ(Platform::AnalyticsWrapper::consent(), true);
    VELMORA::SendEvent("after_consent");
    std::vector<std::string> names;
    ASSERT_TRUE(RunUntil(
        [&] {
            names.clear();
            for (const json& e : backend.AnalyticsEvents()) names.push_back(e["name"]);
            return std::find(names.begin(), names.end(), "after_consent") != names.end();
        },
        600));
    EXPECT_EQ(names[0], "before_consent");
    EXPECT_EQ(backend.AnalyticsEvents()[0]["params"], (json{{"level", 3}, {"shop", "gems"}}));
    EXPECT_NE(std::find(names.begin(), names.end(), "after_consent"), names.end());
    Platform::AnalyticsUploader::Uninstall(0);

    // With the answer "denied" nothing is sent, before or after.
    // (A queue of its own: what the first uploader had not sent yet was consented to.)
    Platform::AnalyticsWrapper::ResetForTesting();
    backend.Reset();
    s.queueFile = root + "/data/analytics/denied.jsonl";
    Platform::AnalyticsUploader::Install(s);
    VELMORA::SendEvent("waiting");
    FirebaseBinding::SetConsent(false);
    VELMORA::SendEvent("later");
    RunFrames(60);
    EXPECT_TRUE(backend.AnalyticsEvents().empty());
    std::vector<std::string> mine;
    for (const std::string& e : Events())
        if (e == "waiting" || e == "later") mine.push_back(e);
    EXPECT_EQ(mine, (std::vector<std::string>{"waiting", "later"})) << "still in the event log";
    Platform::AnalyticsUploader::Uninstall(0);
}

}  // namespace

// The game's analytics events: each goes to both back ends, in order, with the names and
// parameters the back ends expect, and reaches the collector in the order sent.

#include <chrono>
#include <functional>
#include <thread>

#include "AdsFixture.h"
#include "ads/GameAnalyticsEventManager.h"
#include "ads/SDKIntegration.h"
#include "engine/io/WebRequest.h"
#include "platform/AnalyticsUploader.h"
#include "platform/AnalyticsWrapper.h"
#include "platform/SocialSdk.h"
#include "support/BackendFixture.h"

using Game::GameAnalyticsEventManager;
using nlohmann::json;

namespace {

// The wrapper and the social SDK are reset through static calls, so their state outlives one test.
// SetUp clears both after the base fixture is ready, and TearDown clears the wrapper again before
// the base fixture goes down.
class AnalyticsEventsTest : public AdsTest::AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        Platform::AnalyticsWrapper::ResetForTesting();
        Platform::SocialSdk::ResetForTesting();
    }
    void TearDown() override {
        Platform::AnalyticsWrapper::ResetForTesting();
        AdsFixture::TearDown();
    }
    // Both back ends' records, in the order written.
    std::vector<json> Sent() {
        std::vector<json> out;
        for (const auto& line : BillowTest::ReadLines(eventLog)) {
            // Exceptions are off: a line that is not valid JSON becomes a discarded value, which
            // is no object, gets the type "" and is skipped instead of ending the test.
            auto j = json::parse(line, nullptr, false);
            std::string type = j.is_object() ? j.value("type", "") : "";
            if (type == "sdk_analytics_event" || type == "analytics_sdk_event") {
                // The frame and the time differ from run to run. Without them a record can be
                // compared whole, so an unexpected extra field fails the test too.
                j.erase("frame");
                j.erase("t");
                out.push_back(j);
            }
        }
        return out;
    }
};

TEST(LevelText, FiveDigitsAtLeastNeverCut) {
    const std::pair<int, const char*> cases[] = {
        {0, "00000"}, {7, "00007"}, {99999, "99999"}, {123456, "123456"}};
    for (auto [level, text] : cases) EXPECT_EQ(GameAnalyticsEventManager::LevelText(level), text);
}

struct EventCase {
    const char* name;
    // Held as a callable so that building the table sends nothing; each event goes out only when
    // the loop reaches its row.
    std::function<void()> send;
    json binding;  // the record of the first back end
    json sdk;      // the record of the analytics SDK
};

// Without parameters the expected record still carries "params" as an empty object, so a record
// lacking the key would not match.
json Binding(const char* name, json params = json::object()) {
    return {{"type", "sdk_analytics_event"}, {"name", name}, {"params", params}};
}
// Takes the fields by value and adds the type to its own copy, so a row lists only what is
// particular to its event.
json Sdk(json fields) {
    fields["type"] = "analytics_sdk_event";
    return fields;
}
json Ad(const char* action, const char* type, const char* placement) {
    return Sdk({{"kind", "ad"},
                {"action", action},
                {"adType", type},
                {"sdkName", "VELMORA"},
                {"placement", placement}});
}

TEST_F(AnalyticsEventsTest, EveryEventGoesToBothBackEndsInOrder) {
    // A level given as a number is expected padded, 7 as "00007", while a level given as a string
    // passes unchanged. The design value is text for the first back end, "2.5", but a number for
    // the SDK; 2.5 is exact in a float, so comparing it after widening is reliable.
    const EventCase cases[] = {
        {"StartLevelNumber", [] { GameAnalyticsEventManager::StartLevel(7); },
         Binding("StartLevel", {{"Level", "00007"}}),
         Sdk({{"kind", "progression"}, {"status", "Start"}, {"progression01", "00007"}})},
        {"StartLevelName", [] { GameAnalyticsEventManager::StartLevel(std::string("Level03")); },
         Binding("StartLevel", {{"Level", "Level03"}}),
         Sdk({{"kind", "progression"}, {"status", "Start"}, {"progression01", "Level03"}})},
        {"WinLevel", [] { GameAnalyticsEventManager::WinLevel(12); },
         Binding("CompleteLevel", {{"Level", "00012"}}),
         Sdk({{"kind", "progression"}, {"status", "Complete"}, {"progression01", "00012"}})},
        {"FailLevel", [] { GameAnalyticsEventManager::FailLevel(std::string("Bonus02")); },
         Binding("FailLevel", {{"Level", "Bonus02"}}),
         Sdk({{"kind", "progression"}, {"status", "Fail"}, {"progression01", "Bonus02"}})},
        {"DesignEventWithValue", [] { GameAnalyticsEventManager::DesignEvent("Score", 2.5f); },
         Binding("Score", {{"Value", "2.5"}}),
         Sdk({{"kind", "design"}, {"eventId", "Score"}, {"value", 2.5}})},
        {"DesignEvent", [] { GameAnalyticsEventManager::DesignEvent("RateMe_Yes"); },
         Binding("RateMe_Yes"), Sdk({{"kind", "design"}, {"eventId", "RateMe_Yes"}})},
        {"BannerShown", [] { GameAnalyticsEventManager::BannerADShownEvent(); },
         Binding("BannerADShown"), Ad("Show", "Banner", "General")},
        {"InterstitialShown",
         [] { GameAnalyticsEventManager::InterstitialADShownEvent("default"); },
         Binding("InterstitialADShown", {{"Placement", "default"}}),
         Ad("Show", "Interstitial", "default")},
        {"InterstitialClicked",
         [] { GameAnalyticsEventManager::InterstitialADClickedEvent("General"); },
         Binding("InterstitialADClicked", {{"Placement", "General"}}),
         Ad("Clicked", "Interstitial", "General")},
        {"RewardedShown", [] { GameAnalyticsEventManager::RewardedADShownEvent("FailSkip"); },
         Binding("RewardedADShown", {{"Placement", "FailSkip"}}),
         Ad("Show", "RewardedVideo", "FailSkip")},
        {"RewardedCompleted",
         [] { GameAnalyticsEventManager::RewardedADCompletedEvent("StoreCoins"); },
         Binding("RewardedADCompleted", {{"Placement", "StoreCoins"}}),
         Ad("RewardReceived", "RewardedVideo", "StoreCoins")},
    };
    Platform::AnalyticsWrapper::SetConsent(true);
    std::vector<json> expected;
    // Each case adds its binding record and then its SDK record, so the eleven cases give 22
    // expected records and the order between the back ends is checked as well.
    for (const auto& c : cases) {
        c.send();
        expected.push_back(c.binding);
        expected.push_back(c.sdk);
    }
    auto sent = Sent();
    // Must stop the test on a mismatch, because the loop below indexes both the expected records
    // and the cases by the position in what was sent.
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        // Two records belong to one case: record 5 gives 5 / 2 = 2, the SDK record of WinLevel.
        SCOPED_TRACE(cases[i / 2].name);
        EXPECT_EQ(sent[i], expected[i]);
    }
}

// Through the uploader to the backend's collector: everything arrives, in the order sent.
TEST_F(AnalyticsEventsTest, EventsReachTheCollectorInOrder) {
    BillowTest::BackendFixture backend;
    Platform::AnalyticsUploader::Settings s;
    s.queueFile = root + "/queue.jsonl";
    s.collectorUrl = backend.url("/analytics/events");
    Platform::AnalyticsUploader::Install(s);
    Platform::AnalyticsWrapper::SetConsent(true);
    // 30 levels with two events each, every event going to two back ends, make the 120 records
    // awaited below.
    for (int level = 0; level < 30; ++level) {
        GameAnalyticsEventManager::StartLevel(level);
        GameAnalyticsEventManager::WinLevel(level);
    }
    // Each round runs one frame and leaves other threads a millisecond. The loop ends as soon as
    // 120 events are in, or gives up after 3000 rounds; giving up is no failure here, the size
    // check below reports it.
    for (int i = 0; i < 3000 && backend.AnalyticsEvents().size() < 120; ++i) {
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto events = backend.AnalyticsEvents();
    // The uploader and the web requests are stopped before the assertions, since a failed ASSERT
    // returns at once and would leave them running into the next test.
    Platform::AnalyticsUploader::Uninstall(0);
    Engine::WebRequest::Shutdown();
    ASSERT_EQ(events.size(), 120u);
    for (int level = 0; level < 30; ++level) {
        SCOPED_TRACE(level);
        const std::string text = GameAnalyticsEventManager::LevelText(level);
        // Four records per level: level 2 starts at index 8, and level 29 ends at 119, the last
        // one. Within a group the start pair comes before the completion pair, binding first in
        // both.
        const json* e = &events[size_t(level) * 4];
        EXPECT_EQ(e[0]["name"], "StartLevel");
        EXPECT_EQ(e[0]["params"]["Level"], text);
        // At the collector an SDK event is named by its kind, and its other fields, with the back
        // end's name, are found under "params".
        EXPECT_EQ(e[1]["name"], "progression");
        EXPECT_EQ(e[1]["params"]["status"], "Start");
        EXPECT_EQ(e[1]["params"]["backend"], "analytics_sdk");
        EXPECT_EQ(e[2]["name"], "CompleteLevel");
        EXPECT_EQ(e[3]["params"]["status"], "Complete");
        EXPECT_EQ(e[3]["params"]["progression01"], text);
    }
}

TEST_F(AnalyticsEventsTest, SdkIntegrationStartsBothSdksOnce) {
    Platform::AnalyticsSdk::ResetForTesting();
    // Sent while no integration component exists yet; the count of 1 after the component is added
    // shows that the event was kept and not lost.
    GameAnalyticsEventManager::DesignEvent("Early");
    auto* first =
        Engine::GameObject::Create("SDK Integration")->AddComponent<Game::SDKIntegration>();
    // Checked before any frame has run, so adding the component must itself start the analytics
    // SDK. The social SDK's activation is checked only after a frame.
    EXPECT_TRUE(Platform::AnalyticsSdk::IsInitialized());
    EXPECT_EQ(Platform::AnalyticsSdk::sentCount(), 1u) << "an event sent before the start goes out";
    RunFrames(1);
    EXPECT_EQ(Platform::SocialSdk::activateCalls(), 1);
    auto* second =
        Engine::GameObject::Create("SDK Integration")->AddComponent<Game::SDKIntegration>();
    // Taken while the second object still exists. After the next frame the raw pointer may dangle,
    // whereas the reference can be tested for the object being gone.
    Engine::Ref<Engine::GameObject> secondObject(second->gameObject());
    RunFrames(1);
    EXPECT_FALSE(secondObject) << "the second one removes itself";
    EXPECT_EQ(Game::SDKIntegration::Instance(), first);
    EXPECT_EQ(Platform::SocialSdk::initCalls(), 1);
    EXPECT_EQ(Platform::SocialSdk::activateCalls(), 1);
}

}  // namespace

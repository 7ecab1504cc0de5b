// Impression records: the stored queue, the record's fields, delivery to the endpoint (paths,
// answers, pauses, order), lifetime revenue and its thresholds.

#include <chrono>
#include <thread>

#include "SdkFixture.h"
#include "engine/core/GameObject.h"
#include "platform/AnalyticsWrapper.h"
#include "sdk/AdImpressionTracker.h"
#include "sdk/ConversionReporter.h"
#include "sdk/ImpressionQueue.h"
#include "sdk/ImpressionSender.h"
#include "support/BackendFixture.h"

using namespace Tessaro::HyperCasual;
using nlohmann::json;

namespace {

constexpr int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC

// Fixture for the tracker tests. The tracker works in engine frames while its requests run on the
// network, so the helpers advance one frame and then wait for the network before the next. Frame
// counts and pauses therefore do not depend on how fast the endpoint answers.
class ImpressionTest : public SdkTest::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        UtcClock::SetForTesting(kNow);
        Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::Impressions, backend.url());
        // The facade gives "appId" from the configuration file; nothing else of it is needed.
        VELMORA::StartVELMORA();
    }

    void TearDown() override {
        Engine::Application::SetInternetReachabilityOverride(std::nullopt);
        SdkFixture::TearDown();
    }

    // Destroying the game object is how the tests end a tracker. Initialize has read the stored
    // queue when it returns, so queue() can be checked right away, and stored text for a test must
    // be in the settings before this call.
    AdImpressionTracker* MakeTracker() {
        auto* go = Engine::GameObject::Create(AdImpressionTracker::kObjectName);
        auto* t = go->AddComponent<AdImpressionTracker>();
        t->Initialize();
        return t;
    }
    // A restart of the application as far as the tracker knows: a new one on the stored state.
    AdImpressionTracker* Restart(AdImpressionTracker* old) {
        // Destroyed at once, so the old tracker is gone before the new one reads the stored queue.
        // Callers must go on with the returned pointer.
        Engine::Object::DestroyImmediate(old->gameObject());
        return MakeTracker();
    }

    // Waits (on the network, not on frames) until no pass of the sender runs.
    static void Settle(const AdImpressionTracker* t) {
        for (int i = 0; i < 60000 && t->sending(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A fatal assertion leaves only this function: the failure is recorded, but the calling
        // test goes on with its next step.
        ASSERT_FALSE(t->sending()) << "a request did not end within a minute";
    }
    void Frames(const AdImpressionTracker* t, int n) {
        for (int i = 0; i < n; ++i) {
            RunFrames(1);
            Settle(t);
        }
    }
    // The condition is checked before the first frame, so one that already holds costs no frame,
    // and once more at the end, so one met by the last frame still counts.
    bool FramesUntil(const AdImpressionTracker* t, const std::function<bool()>& done,
                     int maxFrames = 20000) {
        for (int i = 0; i < maxFrames && !done(); ++i) Frames(t, 1);
        return done();
    }
    // An empty queue means that the records were delivered or dropped, not that the server stored
    // them; tests that care also look at backend.Impressions().
    bool Drain(const AdImpressionTracker* t, int maxFrames = 20000) {
        return FramesUntil(
            t, [t] { return t->queue().empty(); }, maxFrames);
    }
    std::vector<double> Pauses() {
        std::vector<double> out;
        for (auto& r : LogRecords("impression_retry")) out.push_back(r["pause_seconds"]);
        return out;
    }
    // Counts requests that reached the endpoint, including those answered with a fault.
    // backend.Impressions() holds what was stored, so the difference between the two shows retries
    // and refusals.
    size_t Posts() {
        size_t n = 0;
        for (auto& r : backend.Requests())
            if (r.route == "impressions") ++n;
        return n;
    }
    static json Sdk(int n) {
        return {{"n", n}, {"adunit_id", "r-unit"}, {"publisher_revenue", 0.01}};
    }

    BillowTest::BackendFixture backend;
};

// [SECTION] the stored queue

TEST(ImpressionQueueParse, ADamagedListKeepsTheRecordsThatCanBeRead) {
    std::string deep = std::string(40, '[') + std::string(40, ']');
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> kept;  // the "n" of each record read, in order
        // One problem per piece that had to be skipped, not one per text: [1,{"n":2},"x",null]
        // keeps one record and gives three problems. An empty text is a problem too, while "[]" is
        // a valid empty queue.
        size_t problems;
    } cases[] = {
        {"whole", R"([{"n":1},{"n":2}])", {1, 2}, 0},
        {"empty list", "[]", {}, 0},
        {"torn end", R"([{"n":1},{"n":2},{"n")", {1, 2}, 1},
        {"torn after a record", R"([{"n":1},{"n":2})", {1, 2}, 1},
        {"damaged record", R"([{"n":1},{"n":},{"n":3}])", {1, 3}, 1},
        {"broken string swallows the rest", R"([{"n":1,"s":"x},{"n":2},{"n":3}])", {2, 3}, 1},
        {"not objects", R"([1,{"n":2},"x",null])", {2}, 3},
        {"too deep", R"([{"n":1,"d":)" + deep + R"(},{"n":2}])", {2}, 1},
        {"text after the end", R"([{"n":1}] junk)", {1}, 1},
        {"an object", R"({"n":1})", {}, 1},
        {"no list at all", "garbage", {}, 1},
        {"empty text", "", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImpressionQueue::Contents got = ImpressionQueue::Parse(c.text);
        std::vector<int> kept;
        for (auto& r : got.records) kept.push_back(r.value("n", -1));
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(got.problems.size(), c.problems) << testing::PrintToString(got.problems);
    }
}

// Each case stores raw text under the list key and lets a tracker load it. A separate queue then
// reads the settings again, which shows what the tracker wrote back and not what it holds in
// memory.
TEST_F(ImpressionTest, AStoredQueueIsReadWhateverItsFormAndWrittenBackWhole) {
    backend.SetOffline(true);
    // An old single long array, and a damaged one: both keep what they can and end up in the
    // queue's own form, which reads back without a problem.
    json old = json::array();
    for (int i = 1; i <= 120; ++i) old.push_back({{"n", i}});
    struct Case {
        const char* name;
        std::string stored;
        size_t expected;
        bool logged;
    } cases[] = {{"old form", old.dump(), 120, false},
                 {"damaged", R"([{"n":1},{"n":},{"n":3},{"n":4)", 2, true}};
    // In the damaged text the records 1 and 3 are whole, {"n":} lacks its value and 4 is cut off
    // before its brace, which leaves two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Settings::SetString(ImpressionQueue::kListKey, c.stored);
        size_t errorsBefore = log.Count("Can't Deserialize impression list :: ");
        AdImpressionTracker* t = MakeTracker();
        EXPECT_EQ(t->queue().size(), c.expected);
        EXPECT_EQ(log.Count("AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize "
                            "impression list :: ") > errorsBefore,
                  c.logged);
        ImpressionQueue reread;
        EXPECT_TRUE(reread.Load().empty());
        EXPECT_EQ(reread.size(), c.expected);
        EXPECT_EQ(reread.Front(), t->queue().Front());
        // The queue is spread over keys with a common prefix. However long the old single array
        // was, no key may hold more than kSegmentRecords records afterwards.
        for (const std::string& key : Engine::Settings::KeysWithPrefix("MP_IMP_LIST"))
            EXPECT_LE(ImpressionQueue::Parse(Engine::Settings::GetString(key)).records.size(),
                      ImpressionQueue::kSegmentRecords)
                << key;
        Engine::Object::DestroyImmediate(t->gameObject());
        for (const std::string& key : Engine::Settings::KeysWithPrefix("MP_IMP_LIST"))
            Engine::Settings::DeleteKey(key);
    }
}

// [SECTION] records and addresses

TEST_F(ImpressionTest, RecordsCarryTheTrackersFieldsAndGoToTheirMediationsPath) {
    struct Case {
        std::string mediation;
        const char* path;
    } cases[] = {{"MoPub", "/send-data/v1"},
                 {"IronSource", "/send-data/ironsource/v1"},
                 {"mopub", "/send-data/ironsource/v1"},
                 {"", "/send-data/ironsource/v1"}};
    // One tracker serves all four cases, so its revenue adds up: 4 times 0.012 gives the 0.048
    // checked at the end. The call without impression data brings 1.0 and must not change that
    // total.
    AdImpressionTracker* t = MakeTracker();
    std::string id = Platform::AttributionSdk::GetAppsFlyerId();
    for (const Case& c : cases) {
        SCOPED_TRACE("mediation '" + c.mediation + "'");
        // The name is compared exactly: "mopub" and the empty name get the same path as
        // "IronSource", not that of "MoPub".
        EXPECT_EQ(AdImpressionTracker::ServerUrlFor({{"ad_mediation", c.mediation}}),
                  backend.url(c.path));
        backend.Reset();
        // The tracker's keys win over the SDK's own; the SDK's other keys go as they are.
        json sdk = {{"ad_mediation", "SDK"}, {"app_id", "sdk-app"},        {"server_version", "v9"},
                    {"adunit_id", "r-unit"}, {"publisher_revenue", 0.012}, {"precision", "exact"}};
        t->TrackImpression(sdk, c.mediation, 0.012);
        json queued = *t->queue().Front();
        EXPECT_FALSE(queued.contains("request_timestamp"));
        // The clock moves between queueing and sending to tell the two timestamps apart:
        // event_timestamp is fixed when the record is made (1700000000), request_timestamp is
        // added when it is sent (1700000005).
        UtcClock::SetForTesting(kNow + 5);
        ASSERT_TRUE(Drain(t));
        UtcClock::SetForTesting(kNow);
        auto requests = backend.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, c.path);
        ASSERT_EQ(backend.Impressions().size(), 1u);
        json sent = backend.Impressions()[0];
        json expected = {{"ad_mediation", c.mediation},
                         {"app_id", "org.billow.test"},
                         {"appsflyer_id", id},
                         {"server_version", "v1"},
                         {"event_timestamp", std::to_string(kNow)},
                         {"request_timestamp", std::to_string(kNow + 5)},
                         {"adunit_id", "r-unit"},
                         {"publisher_revenue", 0.012},
                         {"precision", "exact"}};
        EXPECT_EQ(sent, expected);
    }
    t->TrackImpression(nullptr, "MoPub", 1.0);
    EXPECT_TRUE(t->queue().empty()) << "absent impression data is not a record";
    EXPECT_NEAR(t->lifetimeRevenue, 0.048, 1e-12);
}

// [SECTION] answers and retries

TEST_F(ImpressionTest, TheAnswerDecidesWhetherARecordIsDeliveredDroppedOrTriedAgain) {
    enum Outcome { Dropped, Retried };
    struct Case {
        int status;
        Outcome outcome;
        const char* logged;
    } cases[] = {
        {500, Retried, "not delivered (status 500)"},
        {503, Retried, "not delivered (status 503)"},
        {408, Retried, "not delivered (status 408)"},
        {429, Retried, "not delivered (status 429)"},
        {400, Dropped, "refused the record for good (status 400)"},
        {413, Dropped, "refused the record for good (status 413)"},
        {404, Dropped, "refused the record for good (status 404)"},
        // A 2xx was taken by the server: its error body is logged and the record goes.
        {200, Dropped, "Server Error :: "},
        {201, Dropped, "Server Error :: "},
    };
    AdImpressionTracker* t = MakeTracker();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        backend.Reset();
        // The fault hits one request, that of the first record; the second shows what happens
        // behind it. With 400 the first is dropped: 2 posts, only the second stored. With 500 it
        // keeps its place: a failed post, the repeat and the second record make 3 posts, and both
        // are stored in order.
        backend.SetFault("impressions:status=" + std::to_string(c.status) + ",times=1");
        size_t before = log.Count(c.logged);
        t->TrackImpression(Sdk(++n), "MoPub", std::nullopt);
        t->TrackImpression(Sdk(++n), "MoPub", std::nullopt);
        ASSERT_TRUE(Drain(t));
        Frames(t, 1);
        EXPECT_GT(log.Count(c.logged), before);
        std::vector<int> stored;
        for (auto& r : backend.Impressions()) stored.push_back(r["n"]);
        if (c.outcome == Dropped) {
            EXPECT_EQ(stored, (std::vector<int>{n}));
            EXPECT_EQ(Posts(), 2u);
        } else {
            EXPECT_EQ(stored, (std::vector<int>{n - 1, n})) << "tried again, still first";
            EXPECT_EQ(Posts(), 3u);
        }
        EXPECT_EQ(t->failCount, 0) << "an answer that takes the record resets the count";
    }
    // An answer lost on the way: the record is sent again and recognised by the endpoint.
    backend.Reset();
    // The tracker cannot tell a lost answer from a lost request, so it has to send again: two
    // posts, but one stored record.
    backend.SetFault("impressions:drop_after_bytes=0,times=1");
    t->TrackImpression(Sdk(++n), "MoPub", std::nullopt);
    ASSERT_TRUE(Drain(t));
    EXPECT_EQ(Posts(), 2u);
    EXPECT_EQ(backend.Impressions().size(), 1u);
}

// Judge alone, without tracker or network. A 2xx is judged by its body: valid JSON that is not an
// object, such as ["ok"], is as unreadable as "<html>", while an object without "status" is a
// server error. Of the 4xx in the table, 408 and 429 are worth another try and the others are
// final. A redirect, a 5xx or no answer at all means retry.
TEST(ImpressionSenderJudge, EveryKindOfAnswerHasItsVerdict) {
    using V = ImpressionSender::Verdict;
    struct Case {
        bool received;
        long status;
        const char* body;
        V verdict;
    } cases[] = {
        {true, 200, R"({"status":"ok"})", V::Ok},
        {true, 204, "", V::UnreadableAnswer},
        {true, 200, "<html>", V::UnreadableAnswer},
        {true, 200, R"(["ok"])", V::UnreadableAnswer},
        {true, 200, R"({"status":"error","message":"bad"})", V::ServerError},
        {true, 200, R"({"message":"no status"})", V::ServerError},
        {true, 299, R"({"status":"ok"})", V::Ok},
        {true, 302, "", V::Retry},
        {true, 400, "", V::Rejected},
        {true, 451, "", V::Rejected},
        {true, 408, "", V::Retry},
        {true, 429, "", V::Retry},
        {true, 500, "", V::Retry},
        {true, 599, "", V::Retry},
        {false, 0, "", V::Retry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        std::string message;
        EXPECT_EQ(ImpressionSender::Judge({c.received, c.status, c.body, "refused"}, &message),
                  c.verdict);
    }
}

TEST_F(ImpressionTest, PausesAfterFailuresGrowAsCubesInRealTimeUpToACeiling) {
    AdImpressionTracker* probe = MakeTracker();
    std::vector<float> sequence;
    // Each call counts as one more failure, so seven calls walk through the cubes: 1, 8, 27, 64,
    // then 125, which the ceiling cuts to 120, like those after it.
    for (int i = 0; i < 7; ++i) sequence.push_back(probe->TimeForNextRetry());
    EXPECT_EQ(sequence, (std::vector<float>{1, 8, 27, 64, 120, 120, 120}));
    Engine::Object::DestroyImmediate(probe->gameObject());

    // Against the endpoint, with the game paused (time scale 0): four failures, then success.
    Engine::Time::SetTimeScale(0);
    // Pauses measured in game time would not end at time scale 0, and Drain would give up. In real
    // time the four pauses make 1 + 8 + 27 + 64 = 100 seconds, about 6000 frames, well inside
    // Drain's 20000.
    backend.SetFault("impressions:status=503,times=4");
    AdImpressionTracker* t = MakeTracker();
    t->TrackImpression(Sdk(1), "MoPub", std::nullopt);
    ASSERT_TRUE(Drain(t));
    // Each attempt after a failure starts in the first frame (1/60 s of real time each) after
    // its pause.
    auto retries = LogRecords("impression_retry");
    auto sends = LogRecords("impression_send");
    ASSERT_EQ(retries.size(), 4u);
    ASSERT_EQ(sends.size(), 5u);
    for (size_t k = 0; k < retries.size(); ++k) {
        SCOPED_TRACE("failure " + std::to_string(k + 1));
        // Send 0 is the first attempt, so failure k is followed by send k + 1. A pause of 8
        // seconds must span 480 or 481 frames.
        int64_t waited = sends[k + 1]["frame"].get<int64_t>() - retries[k]["frame"].get<int64_t>();
        double pause = retries[k]["pause_seconds"];
        EXPECT_GE(waited, pause * 60 - 1e-6);
        EXPECT_LE(waited, pause * 60 + 1);
    }
    ASSERT_TRUE(Drain(t));
    EXPECT_EQ(Pauses(), (std::vector<double>{1, 8, 27, 64}));
    // One success and the next failure waits 1 second again.
    backend.SetFault("impressions:status=500,times=1");
    t->TrackImpression(Sdk(2), "MoPub", std::nullopt);
    ASSERT_TRUE(Drain(t));
    EXPECT_EQ(Pauses().back(), 1);
    EXPECT_EQ(backend.Impressions().size(), 2u);
}

TEST_F(ImpressionTest, OfflineRecordsWaitInOrderAndGoOldestFirstWhenTheNetworkIsBack) {
    backend.SetOffline(true);
    AdImpressionTracker* t = MakeTracker();
    for (int n = 1; n <= 3; ++n) t->TrackImpression(Sdk(n), "MoPub", 0.01);
    Engine::Application::SetInternetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    ASSERT_TRUE(FramesUntil(t, [&] { return Pauses().size() >= 2; }));
    // Through a restart of the application, and a long way into the pauses.
    t = Restart(t);
    EXPECT_EQ(t->queue().size(), 3u);
    // The log still holds the two pauses from before the restart, and the new tracker counts from
    // 1 second again, so the eighth pause is its sixth. The five before it last 1 + 8 + 27 + 64 +
    // 120 = 220 seconds, or 13200 of the 36000 frames allowed.
    ASSERT_TRUE(FramesUntil(
        t, [&] { return Pauses().size() >= 8; }, 60 * 600));
    EXPECT_EQ(Pauses().back(), 120) << "the sixth pause of the run is the ceiling";
    // 1800 frames are 30 seconds and leave 90 of the 120, so a sender that waited for the end
    // would miss the limit below.
    Frames(t, 60 * 30);
    // The network comes back in the middle of that two-minute pause: sending starts within a
    // second or so, not at its end.
    backend.SetOffline(false);
    // Reported only after the endpoint is back. The other way round, the woken sender could fail
    // once more and enter another pause.
    Engine::Application::SetInternetReachabilityOverride(
        Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    double back = Engine::Time::realtimeSinceStartup();
    ASSERT_TRUE(Drain(t, 60 * 5));
    EXPECT_LT(Engine::Time::realtimeSinceStartup() - back, 2.0);
    std::vector<int> order;
    for (auto& r : backend.Impressions()) order.push_back(r["n"]);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Posts(), 3u) << "one request per record once the server can be reached";
}

// [SECTION] lifetime revenue

TEST_F(ImpressionTest, LifetimeRevenueReportsEachThresholdOncePerInstallation) {
    // Nothing is delivered, so the stored queue grows from case to case: the second tracker starts
    // with the two records of the first. Sizes are therefore compared with a count taken after
    // MakeTracker.
    backend.SetOffline(true);
    struct Case {
        const char* name;
        const char* stored;  // "VEL_LIFETIME_REVENUE" before the run; null: none
        std::vector<std::optional<double>> revenues;
        // A threshold is reported when the total goes strictly above it, and one step can pass
        // several: going from 0.15 to 0.55 gives 0_2 to 0_5, while a total of exactly 0.5 stops at
        // 0_4.
        std::vector<std::string> events;  // threshold events of this run, in order
        double total;
    } cases[] = {
        {"0.15 then 0.55", nullptr, {0.15, 0.40}, {"0_1", "0_2", "0_3", "0_4", "0_5"}, 0.55},
        {"exactly 0.5 does not pass 0.5", nullptr, {0.5}, {"0_1", "0_2", "0_3", "0_4"}, 0.5},
        {"no revenue", nullptr, {std::nullopt}, {}, 0},
        {"stored total walks past all",
         "2.5",
         {0.0},
         {"0_1", "0_2", "0_3", "0_4", "0_5", "1", "2"},
         2.5},
        {"again next run: logged before", "2.5", {0.1}, {}, 2.6},
        {"unreadable stored total", "1,5", {0.25}, {"0_1", "0_2"}, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stored total that cannot be read counts as zero: after "1,5", a revenue of 0.25 gives
        // a total of 0.25.
        if (c.stored)
            Engine::Settings::SetString(AdImpressionTracker::kLifetimeRevenueKey, c.stored);
        else
            Engine::Settings::DeleteKey(AdImpressionTracker::kLifetimeRevenueKey);
        // Reported thresholds are remembered under this prefix, apart from the total. The one case
        // that keeps these keys is picked by its name and relies on standing right after the case
        // that reported all seven thresholds.
        if (std::string(c.name) != "again next run: logged before")
            for (const std::string& key :
                 Engine::Settings::KeysWithPrefix("event_ad_revenue_over_"))
                Engine::Settings::DeleteKey(key);
        Platform::AnalyticsWrapper::ResetForTesting();
        AdImpressionTracker* t = MakeTracker();
        size_t queued = t->queue().size();
        for (auto r : c.revenues) t->TrackImpression(Sdk(1), "MoPub", r);
        EXPECT_EQ(t->queue().size(), queued + c.revenues.size()) << "every impression is queued";
        std::vector<std::string> events;
        // The prefix has 16 characters, so "ad_revenue_over_0_1" becomes "0_1".
        for (auto& e : Platform::AnalyticsWrapper::events())
            if (e.name.starts_with("ad_revenue_over_")) events.push_back(e.name.substr(16));
        EXPECT_EQ(events, c.events);
        EXPECT_NEAR(t->lifetimeRevenue, c.total, 1e-9);
        EXPECT_NEAR(AdImpressionTracker::GetLifetimeRevenue(), c.total, 1e-9);
        Engine::Object::DestroyImmediate(t->gameObject());
    }
}

}  // namespace

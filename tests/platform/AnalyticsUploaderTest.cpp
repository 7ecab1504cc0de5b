// The analytics collector's client against a real billow-backend: batches, the queue file
// across restarts and damage, and what each kind of failure does.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Time.h"
#include "platform/AnalyticsUploader.h"
#include "platform/ServiceEndpoints.h"
#include "support/BackendFixture.h"
#include "support/EngineFixture.h"

#include <httplib.h>

namespace {
using nlohmann::json;
using Platform::AnalyticsUploader;
namespace fs = std::filesystem;

// Binary mode keeps line endings as they are, so callers can compare the text byte for byte. A
// path that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return std::move(s).str();
}

// The backend is built with the fixture and outlives every uploader a test makes on its stack.
// AddSystem is handed the address of such a local uploader, so each test removes it again before
// it goes out of scope.
class AnalyticsUploaderTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        queueFile = backend.folder() + "/game/analytics/queue.jsonl";
    }
    // Every call builds a new copy with the same queue file. Two uploaders made from it therefore
    // share one file, which is how a restart is played without leaving the process. Fields not set
    // here keep their defaults.
    AnalyticsUploader::Settings Settings() const {
        AnalyticsUploader::Settings s;
        s.queueFile = queueFile;
        s.collectorUrl = backend.url("/analytics/events");
        return s;
    }
    // Frames until `done` holds; each frame also gives the network a moment. The bound only
    // guards against a hang.
    template <class Pred>
    bool RunUntil(Pred done) {
        // The condition is checked before each frame, so one that already holds runs no frame.
        // 20000 rounds of at least 0.5 ms sleep give a limit of ten seconds or more.
        for (int i = 0; i < 20000 && !done(); ++i) {
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        // Asked once more because the loop can also end on its bound. `done` is thus called
        // repeatedly and must not change anything.
        return done();
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (auto& e : backend.AnalyticsEvents()) out.push_back(e["name"]);
        return out;
    }
    // Counts requests, not events, and a request that was answered with a fault counts as well.
    // The retry tests rely on that to see that an attempt was made.
    size_t Posts() const {
        size_t n = 0;
        for (auto& r : backend.Requests()) n += r.route == "analytics";
        return n;
    }

    BillowTest::BackendFixture backend;
    std::string queueFile;
};

TEST_F(AnalyticsUploaderTest, DeliversEverythingInOrderInBatchesAndEmptiesTheQueue) {
    auto settings = Settings();
    settings.maxBatch = 3;
    AnalyticsUploader uploader(settings);
    Engine::EngineLoop::AddSystem(&uploader);
    std::vector<std::string> sent;
    for (int i = 0; i < 8; ++i) {
        sent.push_back("event_" + std::to_string(i));
        // No frame runs while the eight are recorded, so the batches are cut from a full queue:
        // events 0 to 2, 3 to 5, then 6 and 7.
        ASSERT_TRUE(uploader.Record(sent.back(), {{"n", i}}));
    }
    ASSERT_TRUE(RunUntil([&] { return uploader.pending() == 0; }));
    Engine::EngineLoop::RemoveSystem(&uploader);
    EXPECT_EQ(Names(), sent);
    // Event 5 closes the second batch, so this also shows that parameters stay with their event
    // when the queue is cut up.
    EXPECT_EQ(backend.AnalyticsEvents()[5]["params"]["n"], 5);
    EXPECT_EQ(Posts(), 3u);  // 3 + 3 + 2
    // A fully delivered queue leaves no file at all, rather than an empty one.
    EXPECT_FALSE(fs::exists(queueFile));
}

TEST_F(AnalyticsUploaderTest, AnEventRecordedIsOnDiskForTheNextRunUntilDelivered) {
    backend.SetOffline(true);
    {
        // This uploader is never added to the engine loop, so it gets no frames and has no chance
        // to send. The inner scope ends it before the second one opens the same file.
        AnalyticsUploader first(Settings());
        ASSERT_TRUE(first.Record("session_start"));
        ASSERT_TRUE(first.Record("StartLevel", {{"Level", "00001"}}));
        // No frame ran: what a kill right now would leave behind.
    }
    backend.SetOffline(false);
    AnalyticsUploader second(Settings());
    // Checked before the second uploader gets a frame: the constructor itself has to load the
    // file.
    EXPECT_EQ(second.pending(), 2u);
    Engine::EngineLoop::AddSystem(&second);
    ASSERT_TRUE(RunUntil([&] { return second.pending() == 0; }));
    Engine::EngineLoop::RemoveSystem(&second);
    EXPECT_EQ(Names(), (std::vector<std::string>{"session_start", "StartLevel"}));
}

TEST_F(AnalyticsUploaderTest, ADamagedQueueKeepsWhatItCanReadAndSaysWhatItDropped) {
    // nlohmann::json keeps object keys sorted, so dump() gives the same text for the same content.
    // The exact comparison with the rewritten file below depends on that.
    json good1 = {{"id", "a1"}, {"name", "first"}, {"time", 1}, {"params", json::object()}};
    json good2 = {{"id", "a2"}, {"name", "second"}, {"time", 2}, {"params", json::object()}};
    // An ofstream creates a file but not its folders, and no uploader has run yet in this test.
    fs::create_directories(fs::path(queueFile).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the uploader reads the file.
    std::ofstream(queueFile, std::ios::binary)
        << good1.dump() << "\n"
        << "{\"id\": \"x\", \"na\n"                                // a torn line mid-file
        << "[1, 2, 3]\n"                                           // not an event
        << "{\"id\": \"b\", \"name\": \"\"}\n"                     // no name
        << std::string(100, '[') << std::string(100, ']') << "\n"  // nested too deep
        << good2.dump() << "\n"
        << "{\"id\": \"c\", \"name\": \"cut";  // killed mid-append
    std::vector<std::string> warnings;
    // Connected before the uploader is built, because the damage is reported while the constructor
    // reads the file. Disconnected straight after, so the count below covers the loading alone.
    auto listen = Engine::Console::AddListener([&](Engine::LogLevel level, std::string_view m) {
        if (level == Engine::LogLevel::Warning) warnings.emplace_back(m);
    });
    AnalyticsUploader uploader(Settings());
    listen.Disconnect();
    EXPECT_EQ(uploader.pending(), 2u);
    // One warning for each dropped line: the torn one, the array, the empty name, the deep nesting
    // and the cut tail.
    EXPECT_EQ(warnings.size(), 5u);
    // Written again whole, so the next append starts on a line of its own.
    EXPECT_EQ(ReadText(queueFile), good1.dump() + "\n" + good2.dump() + "\n");
    ASSERT_TRUE(uploader.Record("third"));
    AnalyticsUploader reread(Settings());
    // The two events that survived plus the one just appended. A new uploader reads them from
    // disk, so this checks the file and not the first uploader's memory.
    EXPECT_EQ(reread.pending(), 3u);
}

TEST_F(AnalyticsUploaderTest, RetryPausesDoubleUpToTheCap) {
    // The index is the number of failures in a row. None means no pause, and n failures give
    // 2^(n-1) seconds: 9 give 256, while 10 would give 512 and are held at 300.
    const double expected[] = {0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 300, 300};
    for (int failures = 0; failures < 12; ++failures)
        EXPECT_EQ(AnalyticsUploader::RetryPause(failures, 1.0, 300.0), expected[failures])
            << failures;
    // Doubling this often goes far beyond what a double can hold, and the answer must still be the
    // cap.
    EXPECT_EQ(AnalyticsUploader::RetryPause(100000, 1.0, 300.0), 300.0);
}

// A transient failure keeps the batch and tries again once the pause has passed in real time,
// not before; the game's time scale does not stretch it.
TEST_F(AnalyticsUploaderTest, ATransientFailureRetriesAfterThePauseAndNotBefore) {
    backend.SetFault("analytics:status=503,times=1");
    // With the game clock stopped, a pause counted in game time would never end. The scale is
    // global, so it is set back to 1 before the test finishes.
    Engine::Time::SetTimeScale(0.0f);
    AnalyticsUploader uploader(Settings());
    Engine::EngineLoop::AddSystem(&uploader);
    uploader.Record("session_start");
    ASSERT_TRUE(RunUntil([&] { return uploader.failures() == 1; }));
    // Read after the failure was noticed, so the real pause began at this moment or a little
    // earlier and may end slightly before failedAt + 1.0.
    double failedAt = Engine::Time::realtimeSinceStartup();
    size_t posts = Posts();
    // Stops one 60th of a second short of the one-second default pause, at about 0.983 s, to leave
    // room for that difference.
    while (Engine::Time::realtimeSinceStartup() + 1.0 / 60 < failedAt + 1.0) {
        RunFrames(1);
        EXPECT_FALSE(uploader.sending());
    }
    // sending() is only sampled once per frame. The request count also catches an attempt that
    // began and ended between two samples.
    EXPECT_EQ(Posts(), posts);
    ASSERT_TRUE(RunUntil([&] { return uploader.pending() == 0; }));
    Engine::EngineLoop::RemoveSystem(&uploader);
    Engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"session_start"}));
}

// What the collector answers decides what happens to a batch.
TEST_F(AnalyticsUploaderTest, EachKindOfAnswerKeepsOrDropsTheBatchAsItShould) {
    struct Case {
        const char* fault;
        std::vector<std::string> delivered;  // after "first" failed that way and "second" came
    };
    const Case cases[] = {
        // Refused for good: dropped, so it does not block what follows.
        {"analytics:status=400,times=1", {"second"}},
        {"analytics:status=402,times=1", {"second"}},
        // Transient: kept and sent again.
        {"analytics:status=500,times=1", {"first", "second"}},
        {"analytics:status=429,times=1", {"first", "second"}},
        // Stored, but the answer was lost: sent again and stored once.
        {"analytics:drop_after_bytes=0,times=1", {"first", "second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // All cases share one backend, so it is cleared first: Names() and Posts() must speak of
        // the current case alone. The queue file goes too, or leftovers of a failed case would be
        // loaded by the next uploader.
        backend.Reset();
        fs::remove(queueFile);
        backend.SetFault(c.fault);
        auto settings = Settings();
        // A tenth of a second instead of the default keeps the cases that retry short.
        settings.firstRetrySeconds = 0.1;
        AnalyticsUploader uploader(settings);
        Engine::EngineLoop::AddSystem(&uploader);
        uploader.Record("first");
        // "second" may only be recorded once "first" has had its answer. In one batch with it, a
        // 400 would drop both. The request count is needed because sending() is also false before
        // anything was sent.
        ASSERT_TRUE(RunUntil([&] { return Posts() >= 1 && !uploader.sending(); }));
        uploader.Record("second");
        ASSERT_TRUE(RunUntil([&] { return uploader.pending() == 0; }));
        Engine::EngineLoop::RemoveSystem(&uploader);
        EXPECT_EQ(Names(), c.delivered);
    }
}

TEST_F(AnalyticsUploaderTest, ABatchTooLargeForTheCollectorIsSplit) {
    BillowTest::BackendFixture::Options options;
    options.maxBodyBytes = 2000;
    // A second server with a small body limit. Only the collector address moves to it; the queue
    // file stays in the folder of the fixture's own backend.
    BillowTest::BackendFixture small(options);
    auto settings = Settings();
    settings.collectorUrl = small.url("/analytics/events");
    AnalyticsUploader uploader(settings);
    Engine::EngineLoop::AddSystem(&uploader);
    // The padding alone is 20 x 60 = 1200 bytes of the 2000 allowed, and each event adds its name,
    // keys and other fields to that.
    for (int i = 0; i < 20; ++i)
        uploader.Record("e" + std::to_string(i), {{"pad", std::string(60, 'x')}});
    ASSERT_TRUE(RunUntil([&] { return uploader.pending() == 0; }));
    Engine::EngineLoop::RemoveSystem(&uploader);
    ASSERT_EQ(small.AnalyticsEvents().size(), 20u);
    // The last one stored is the last one recorded, so splitting keeps the order. The ASSERT above
    // makes index 19 valid.
    EXPECT_EQ(small.AnalyticsEvents()[19]["name"], "e19");
}

// A queue file that cannot be written: the events still go out this run, the player is told
// once (not once per event), and once that they are saved again when the file can be written.
TEST_F(AnalyticsUploaderTest, AnUnwritableQueueStillSendsThisRunAndSaysSoOnce) {
    // A path below a plain file cannot be created, whatever rights the user running the test has.
    std::ofstream(backend.folder() + "/blocker") << "a file where a folder should be";
    auto settings = Settings();
    settings.queueFile = backend.folder() + "/blocker/queue.jsonl";
    std::vector<std::pair<Engine::LogLevel, std::string>> said;
    // Only messages with this phrase are kept, so other log output does not disturb the counts.
    auto listen = Engine::Console::AddListener([&](Engine::LogLevel level, std::string_view m) {
        if (std::string(m).find("Analytics events") != std::string::npos)
            said.emplace_back(level, m);
    });
    AnalyticsUploader uploader(settings);
    Engine::EngineLoop::AddSystem(&uploader);
    // False means the event was not saved to disk. It is still queued in memory, as the delivery
    // below shows.
    for (const char* name : {"session_start", "level_start", "level_end"})
        EXPECT_FALSE(uploader.Record(name));
    ASSERT_TRUE(RunUntil([&] { return uploader.pending() == 0; }));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].first, Engine::LogLevel::Error);
    EXPECT_NE(said[0].second.find("cannot be saved"), std::string::npos) << said[0].second;
    EXPECT_EQ(Names(), (std::vector<std::string>{"session_start", "level_start", "level_end"}));

    // Swapping the file for a folder of the same name makes the unchanged queue path writable, so
    // the next Record succeeds and brings the second message.
    std::filesystem::remove(backend.folder() + "/blocker");
    std::filesystem::create_directories(backend.folder() + "/blocker");
    ASSERT_TRUE(uploader.Record("level_start"));
    ASSERT_TRUE(RunUntil([&] { return uploader.pending() == 0; }));
    Engine::EngineLoop::RemoveSystem(&uploader);
    listen.Disconnect();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1].first, Engine::LogLevel::Info);
    EXPECT_NE(said[1].second.find("saved again"), std::string::npos) << said[1].second;
}

TEST(ServiceEndpoints, BackendPointsEveryServiceAtItsRoutes) {
    using Platform::ServiceEndpoint;
    using Platform::ServiceEndpoints;
    // The addresses are static state shared by the whole process, so the defaults are restored
    // before they are checked and again at the end.
    ServiceEndpoints::Reset();
    // rfind with position 0 can only match at the start, which makes it a "begins with" test.
    for (auto e :
         {ServiceEndpoint::RemoteConfig, ServiceEndpoint::Waterfalls, ServiceEndpoint::Creatives,
          ServiceEndpoint::ClickTracking, ServiceEndpoint::Assets, ServiceEndpoint::Impressions,
          ServiceEndpoint::Analytics, ServiceEndpoint::CrashReports})
        EXPECT_EQ(ServiceEndpoints::Get(e).rfind("https://", 0), 0u) << ServiceEndpoints::Name(e);

    BillowTest::BackendFixture backend;
    // The trailing slash is dropped: backend() gives the address without it, so joined paths do
    // not get a double slash.
    ASSERT_TRUE(ServiceEndpoints::UseBackend(backend.url() + "/"));
    EXPECT_EQ(ServiceEndpoints::backend(), backend.url());
    // Each address answers on the server with what the caller appends to it.
    struct Case {
        ServiceEndpoint endpoint;
        const char* tail;
        int status;
    };
    const Case cases[] = {
        {ServiceEndpoint::RemoteConfig, "", 200},
        {ServiceEndpoint::Waterfalls, "/com.billow.runner/default", 200},
        {ServiceEndpoint::Creatives, "/promo-icon.png", 200},
        {ServiceEndpoint::ClickTracking, "/skyline-dash", 302},
        {ServiceEndpoint::Assets, "/images/badge.png", 200},
    };
    httplib::Client client(backend.url());
    for (const Case& c : cases) {
        std::string url = ServiceEndpoints::Get(c.endpoint) + c.tail;
        SCOPED_TRACE(url);
        // The client already holds the server's address and wants only the path, so the common
        // front part is cut off. It does not follow redirects by default, which is why
        // ClickTracking's 302 is visible.
        auto res = client.Get(url.substr(backend.url().size()));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
    }
    EXPECT_EQ(ServiceEndpoints::Get(ServiceEndpoint::Impressions), backend.url());
    EXPECT_EQ(ServiceEndpoints::Get(ServiceEndpoint::Analytics), backend.url("/analytics/events"));
    EXPECT_EQ(ServiceEndpoints::Get(ServiceEndpoint::CrashReports), backend.url("/crash-reports"));

    // In order: wrong scheme, no scheme, no host, a port without a host, a query, a space, and a
    // user name in front of the host.
    for (const char* bad : {"ftp://host", "host:8480", "http://", "http://:80", "http://h/x?y=1",
                            "http://h o", "http://user@h"}) {
        SCOPED_TRACE(bad);
        std::string why;
        EXPECT_FALSE(ServiceEndpoints::UseBackend(bad, &why));
        EXPECT_FALSE(why.empty());
    }
    EXPECT_EQ(ServiceEndpoints::backend(), backend.url());  // a refused address changes nothing
    ServiceEndpoints::Reset();
    EXPECT_FALSE(ServiceEndpoints::backend());
}

}  // namespace

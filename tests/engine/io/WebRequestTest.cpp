/*
 * Runs WebRequest against an HTTP server in the same process and checks results, downloads, aborts
 * and shutdown. The test thread sends a request, a worker carries it out, and its callbacks run
 * when the test thread drains MainThreadQueue, so a test has to pump the queue while it waits. A
 * Watch records those callbacks, while the fixture's routes give quick, slow, chunked and broken
 * answers. Teardown stops the worker before it empties the queue, so no late completion reaches
 * the next test. The last test waits in a coroutine instead and runs engine frames rather than
 * pumping the queue itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Routine.h"
#include "engine/io/IoTestSupport.h"
#include "engine/io/LoopbackServer.h"
#include "engine/io/WebRequest.h"
#include "support/EngineFixture.h"

using Engine::MainThreadQueue;
using Engine::WebRequest;
using Engine::WebRequestResult;
namespace fs = std::filesystem;

namespace {

constexpr size_t kFileSize = 256 * 1024;

std::string FileBytes() {
    std::string s(kFileSize, '\0');
    // The letters step by 7 and repeat every 26 bytes, which does not divide the 32 KiB chunk
    // size, so a lost or swapped chunk shows up. Byte 0 is 'A', while byte 32768, the first of the
    // second chunk, is 'E'.
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('A' + (i * 7) % 26);
    return s;
}

// Runs the main-thread queue until `done` holds; false after `seconds`.
bool PumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Tested before the first drain, so a condition that already holds returns without running any
    // callback.
    while (!done()) {
        MainThreadQueue::Drain();
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Counts completions and checks every callback runs on the test's (main) thread.
struct Watch {
    explicit Watch(WebRequest& r) {
        // The handlers capture this Watch, so it must stay in place for as long as the request can
        // still report.
        r.Completed.Add([this](WebRequest&) {
            ++completions;
            onMain = onMain && std::this_thread::get_id() == mainThread;
        });
        r.ProgressChanged.Add([this](WebRequest& req) {
            progress.push_back(req.downloadedBytes());
            onMain = onMain && std::this_thread::get_id() == mainThread;
        });
    }
    // Returns after the first completion. A test that must rule out a second one has to drain the
    // queue again afterwards.
    bool Wait(double seconds = 10.0) {
        return PumpUntil([this] { return completions > 0; }, seconds);
    }
    // Taken when the Watch is built, so it must be built on the thread that drains the queue.
    std::thread::id mainThread = std::this_thread::get_id();
    int completions = 0;
    bool onMain = true;
    std::vector<uint64_t> progress;
};

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = server.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello", "text/plain");
        });
        s.Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            // Built when a request arrives, because the server is not started until all routes are
            // registered.
            res.set_header("Location", server.url("/hello"));
        });
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("status body", "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "application/octet-stream");
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before the nap, so WaitForSlowRequest returns while the answer is still
            // outstanding.
            ++slowArrived;
            server.Nap(5.0);
            res.set_content("late", "text/plain");
        });
        s.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            ++posts;
            // Sends the received header back under another name, so that the client side can check
            // what really arrived.
            res.set_header("X-Got", req.get_header_value("X-Custom"));
            res.set_content(req.body, req.get_header_value("Content-Type"));
        });
        s.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kFileSize, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Built on the first call and shared by later ones; C++
                                         // makes the initialisation of a local static thread-safe.
                                         static const std::string bytes = FileBytes();
                                         // The server calls again with a growing offset until the
                                         // promised size is sent: 256 KiB in pieces of 32 KiB
                                         // takes eight calls, the last at offset 229376.
                                         size_t n = std::min<size_t>(32 * 1024, kFileSize - offset);
                                         server.Nap(0.005);  // several progress reports
                                         sink.write(bytes.data() + offset, n);
                                         return true;
                                     });
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            // Promises more than it sends, then drops the connection.
            res.set_content_provider(kFileSize, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call sends 1000 of the 262144 promised bytes;
                                         // the next one, at offset 1000, fails, which leaves the
                                         // client with an incomplete body.
                                         if (offset > 0) return false;
                                         sink.write(std::string(1000, 'x').data(), 1000);
                                         return true;
                                     });
        });
        server.Start();
    }
    void TearDown() override {
        // The worker goes first, as it could otherwise post into the queue after the reset. The
        // server is a member and is still there at this point.
        WebRequest::Shutdown();
        MainThreadQueue::Reset();
    }
    // Finds temporary download files by `.part` anywhere in the name, and searches subfolders
    // because a download may go into a nested one.
    std::vector<std::string> PartFiles() const {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.path().filename().string().find(".part") != std::string::npos)
                out.push_back(e.path().string());
        return out;
    }
    // Once the worker is stopped, everything it will ever post is in the queue.
    void StopWorkerAndDrain() {
        WebRequest::Shutdown();
        MainThreadQueue::Drain();
    }
    // The slow route has the request in hand (so an abort catches it in flight).
    bool WaitForSlowRequest() {
        return PumpUntil([this] { return slowArrived.load() > 0; });
    }
    BillowTest::LoopbackServer server;
    BillowTest::TempDir dir;
    // Both counters are atomic because the routes raise them on server threads while the test
    // thread reads them.
    std::atomic<int> posts{0};
    std::atomic<int> slowArrived{0};
};

TEST_F(WebRequestTest, GetDeliversBodyStatusAndHeadersOnTheMainThread) {
    auto r = WebRequest::Get(server.url("/hello"));
    Watch w(*r);
    r->Send();
    // The queue has not been drained since Send, so the request must not count as done yet,
    // however fast the server was.
    EXPECT_FALSE(r->IsDone());
    ASSERT_TRUE(w.Wait());
    EXPECT_TRUE(w.onMain);
    EXPECT_EQ(w.completions, 1);
    EXPECT_EQ(r->result(), WebRequestResult::Success);
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello");
    // The route set `X-Test`; asking in lower case shows that header names are matched without
    // regard to case.
    EXPECT_EQ(r->GetResponseHeader("x-test"), "yes");
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(WebRequest::InFlight(), 0u);
}

TEST_F(WebRequestTest, ARedirectIsFollowedOnlyWhenAsked) {
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow ? "following" : "not following");
        auto r = WebRequest::Get(server.url("/redirect"));
        r->SetFollowRedirects(follow);
        Watch w(*r);
        r->Send();
        ASSERT_TRUE(w.Wait());
        // A redirect that is not followed is a complete answer, so 302 counts as Success, unlike
        // the 404 and 503 of the next test.
        EXPECT_EQ(r->result(), WebRequestResult::Success);
        if (follow) {
            EXPECT_EQ(r->responseCode(), 200);
            EXPECT_EQ(r->text(), "hello");
            EXPECT_EQ(r->finalUrl(), server.url("/hello"));
            EXPECT_EQ(r->GetResponseHeader("Location"), std::nullopt)
                << "headers are those of the last answer";
        } else {
            EXPECT_EQ(r->responseCode(), 302);
            EXPECT_EQ(r->GetResponseHeader("Location"), server.url("/hello"));
            EXPECT_EQ(r->finalUrl(), server.url("/redirect"));
        }
    }
}

struct Outcome {
    const char* name;
    // A function rather than a text, because the address depends on the running server or, for the
    // closed port, is looked up when the case runs.
    std::function<std::string(const BillowTest::LoopbackServer&)> url;
    WebRequestResult result;
    long status;  // -1: whatever arrived before the failure
};

TEST_F(WebRequestTest, StatusErrorsTransportErrorsAndRefusalsAreToldApart) {
    const Outcome outcomes[] = {
        {"not found", [](auto& s) { return s.url("/status/404"); }, WebRequestResult::ProtocolError,
         404},
        {"unavailable", [](auto& s) { return s.url("/status/503"); },
         WebRequestResult::ProtocolError, 503},
        {"no content", [](auto& s) { return s.url("/status/204"); }, WebRequestResult::Success,
         204},
        {"closed port",
         [](auto&) { return "http://127.0.0.1:" + std::to_string(BillowTest::ClosedPort()) + "/"; },
         WebRequestResult::ConnectionError, 0},
        {"dropped mid-answer", [](auto& s) { return s.url("/broken"); },
         WebRequestResult::ConnectionError, -1},
        {"file scheme", [](auto&) { return std::string("file:///etc/passwd"); },
         WebRequestResult::InvalidRequest, 0},
        {"empty", [](auto&) { return std::string(); }, WebRequestResult::InvalidRequest, 0},
        {"not a URL", [](auto&) { return std::string("http://exa mple.com/"); },
         WebRequestResult::InvalidRequest, 0},
    };
    for (const auto& o : outcomes) {
        SCOPED_TRACE(o.name);
        auto r = WebRequest::Get(o.url(server));
        Watch w(*r);
        r->Send();
        ASSERT_TRUE(w.Wait());
        EXPECT_EQ(w.completions, 1);
        EXPECT_EQ(ToString(r->result()), std::string(ToString(o.result))) << r->error();
        if (o.status >= 0) {
            EXPECT_EQ(r->responseCode(), o.status);
        }
        // The error text must be filled for every failure and empty on success, so callers may
        // test either one.
        EXPECT_EQ(r->error().empty(), o.result == WebRequestResult::Success);
    }
}

TEST_F(WebRequestTest, AHeaderWithALineBreakIsRefusedBeforeSending) {
    auto r = WebRequest::Post(server.url("/echo"), "{}");
    // Sent as it stands, the line break would end the `X-Custom` line and make the rest a header
    // of its own.
    r->SetRequestHeader("X-Custom", "a\r\nX-Injected: 1");
    Watch w(*r);
    r->Send();
    ASSERT_TRUE(w.Wait());
    EXPECT_EQ(r->result(), WebRequestResult::InvalidRequest);
    // The refusal is delivered as an ordinary completion; the zero shows that nothing reached the
    // route.
    EXPECT_EQ(posts, 0);
}

TEST_F(WebRequestTest, PostSendsBodyAndHeaders) {
    auto r = WebRequest::Post(server.url("/echo"), R"({"revenue":0.5})");
    r->SetRequestHeader("X-Custom", "abc");
    Watch w(*r);
    r->Send();
    ASSERT_TRUE(w.Wait());
    EXPECT_EQ(r->result(), WebRequestResult::Success);
    EXPECT_EQ(r->text(), R"({"revenue":0.5})");
    EXPECT_EQ(r->GetResponseHeader("X-Got"), "abc");
    // The test set no Content-Type and the route answers with the one it received, so this is what
    // Post sends by default.
    EXPECT_EQ(r->GetResponseHeader("Content-Type"), "application/json");
}

TEST_F(WebRequestTest, AReleasedRequestStillCompletes) {
    // The test keeps no handle, so the request has to stay alive by other means until its
    // completion is delivered.
    WebRequest::Post(server.url("/echo"), "fire and forget")->Send();
    EXPECT_EQ(WebRequest::InFlight(), 1u);
    ASSERT_TRUE(PumpUntil([] { return WebRequest::InFlight() == 0; }));
    EXPECT_EQ(posts, 1);
}

TEST_F(WebRequestTest, ATimeLimitEndsASlowRequestAsTimeout) {
    auto r = WebRequest::Get(server.url("/slow"));
    r->SetTimeout(0.2);
    Watch w(*r);
    r->Send();
    ASSERT_TRUE(w.Wait());
    // The route answers after 5 s; only the limit can end it as a Timeout.
    EXPECT_EQ(r->result(), WebRequestResult::Timeout) << r->error();
}

TEST_F(WebRequestTest, ATimeLimitThatIsNoNumberOrEndlessMeansNone) {
    // Infinity, 1e300 and NaN do not fit an integer count of milliseconds, and -1 and 0 leave no
    // time at all. Each must act as no limit, so the request succeeds instead of ending at once as
    // a Timeout.
    for (double limit : {std::numeric_limits<double>::infinity(), 1e300,
                         std::numeric_limits<double>::quiet_NaN(), -1.0, 0.0}) {
        SCOPED_TRACE(limit);
        auto r = WebRequest::Get(server.url("/hello"));
        r->SetTimeout(limit);
        Watch w(*r);
        r->Send();
        ASSERT_TRUE(w.Wait());
        EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
    }
}

TEST_F(WebRequestTest, AbortEndsTheRequestAtOnceAndCompletesOnce) {
    auto r = WebRequest::Get(server.url("/slow"));
    Watch w(*r);
    r->Send();
    ASSERT_TRUE(WaitForSlowRequest());
    r->Abort();
    // Abort settles the state on the calling thread, so the caller can rely on it before the queue
    // is next drained.
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->result(), WebRequestResult::Cancelled);
    EXPECT_EQ(w.completions, 0) << "completion is delivered by the queue, not inside Abort";
    ASSERT_TRUE(w.Wait());
    // Brings in whatever the worker still posts for the aborted transfer; it must neither raise
    // Completed again nor replace the Cancelled result.
    StopWorkerAndDrain();
    EXPECT_EQ(w.completions, 1);
    EXPECT_EQ(r->result(), WebRequestResult::Cancelled);
    EXPECT_TRUE(w.onMain);
}

TEST_F(WebRequestTest, DownloadReportsProgressAndRenamesTheFinishedFile) {
    std::string path = dir / "cache/AssetBundles/bundle.bin";
    // With an old file in place, the finished download has to replace it and not merely create a
    // new one.
    BillowTest::WriteFile(path, "old version");
    auto r = WebRequest::Download(server.url("/file"), path);
    Watch w(*r);
    std::vector<float> fractions;
    r->ProgressChanged.Add([&](WebRequest& req) { fractions.push_back(req.Progress()); });
    r->Send();
    ASSERT_TRUE(w.Wait());
    ASSERT_EQ(r->result(), WebRequestResult::Success) << r->error();
    EXPECT_TRUE(w.onMain);
    EXPECT_TRUE(BillowTest::ReadFile(path) == FileBytes());
    EXPECT_EQ(r->downloadedBytes(), kFileSize);
    EXPECT_TRUE(r->text().empty()) << "a download's body goes to the file only";
    // How many reports arrive depends on timing, so two are enough here, although the route sends
    // eight chunks.
    ASSERT_GE(w.progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(w.progress.begin(), w.progress.end()));
    // A first value above zero needs the total size to be known by then: one chunk of 32 KiB out
    // of 256 KiB gives 0.125.
    EXPECT_GT(fractions.front(), 0.0f);
    EXPECT_LE(fractions.back(), 1.0f);
    EXPECT_EQ(r->Progress(), 1.0f);
    EXPECT_TRUE(PartFiles().empty());
}

TEST_F(WebRequestTest, AFailedOrAbortedDownloadLeavesNoFileBehind) {
    struct Case {
        const char* name;
        const char* path;
        bool abort;
        WebRequestResult result;
    } cases[] = {
        {"404", "/status/404", false, WebRequestResult::ProtocolError},
        {"dropped", "/broken", false, WebRequestResult::ConnectionError},
        {"aborted", "/slow", true, WebRequestResult::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string kept = dir / (std::string(c.name) + "-kept.bin");
        std::string fresh = dir / (std::string(c.name) + "-fresh.bin");
        BillowTest::WriteFile(kept, "old version");
        // Each failure is tried on a path that already holds a file, which must keep its old
        // content, and on a free one, where no file may appear.
        for (const std::string& path : {kept, fresh}) {
            auto r = WebRequest::Download(server.url(c.path), path);
            Watch w(*r);
            // Without the reset, the count left by the first aborted download would end the second
            // one's wait at once, before its request had arrived.
            slowArrived = 0;
            r->Send();
            if (c.abort) {
                ASSERT_TRUE(WaitForSlowRequest());
                r->Abort();
            }
            ASSERT_TRUE(w.Wait());
            EXPECT_EQ(r->result(), c.result) << r->error();
        }
        StopWorkerAndDrain();  // an aborted transfer is dropped by the worker
        EXPECT_EQ(BillowTest::ReadFile(kept), "old version");
        EXPECT_FALSE(fs::exists(fresh));
        // Text streamed into a check is evaluated only when it fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(PartFiles().empty()) << "left behind: " << PartFiles().front();
    }
}

// The transfer finished and its completion waits in the queue when the engine is reset: the
// completion is dropped, and the temporary file must go with it.
TEST_F(WebRequestTest, AFinishedDownloadDroppedByAResetLeavesNoFileBehind) {
    std::string path = dir / "dropped.bin";
    auto r = WebRequest::Download(server.url("/empty"), path);
    r->Send();
    // An empty body makes no progress reports: the one item queued is the completion.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // PumpUntil would not do here: it drains the queue and so would deliver the very completion
    // that has to stay undelivered.
    while (MainThreadQueue::Pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(MainThreadQueue::Pending(), 1u);
    WebRequest::Shutdown();
    MainThreadQueue::Reset();
    // The final name must not appear before the completion is delivered, so a dropped completion
    // leaves nothing under it.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(PartFiles().empty()) << "left behind: " << PartFiles().front();
}

TEST_F(WebRequestTest, ShutdownEndsRequestsInFlightQuietly) {
    auto r = WebRequest::Get(server.url("/slow"));
    Watch w(*r);
    r->Send();
    // Called without waiting for the route, so the request may be at any stage, from not yet
    // started to waiting for its answer.
    WebRequest::Shutdown();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->result(), WebRequestResult::Cancelled);
    EXPECT_EQ(WebRequest::InFlight(), 0u);
    MainThreadQueue::Drain();  // the worker is stopped: whatever it posted is here
    EXPECT_EQ(w.completions, 0) << "owners may be gone; their handlers must not run";

    // Shutdown is not final: a later Send must bring the worker back, which the loop over failed
    // downloads above also relies on.
    auto again = WebRequest::Get(server.url("/hello"));
    Watch w2(*again);
    again->Send();
    ASSERT_TRUE(w2.Wait()) << "the worker starts again";
    EXPECT_EQ(again->text(), "hello");
}

class WebRequestRoutineTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server.Start();
    }
    BillowTest::LoopbackServer server;
};

// The address is taken by value so that it lives in the coroutine's own frame; a reference could
// dangle once the caller's expression ends. `out` and `step` are plain pointers, so what they
// point to must outlive the routine.
Engine::Routine Fetch(std::string url, std::string* out, int* step) {
    *step = 1;
    auto request = WebRequest::Get(std::move(url))->Send();
    // Suspends the routine until the request is done. `request` keeps its handle across the wait,
    // so the result can be read afterwards.
    co_await request;
    *step = 2;
    *out = request->result() == WebRequestResult::Success ? request->text() : request->error();
}

TEST_F(WebRequestRoutineTest, ARoutineWaitsForARequest) {
    std::string out;
    int step = 0;
    auto handle = Engine::Routines::Start(Fetch(server.url("/hello"), &out, &step));
    // Start runs the routine at once up to its first wait, so step 1 is visible before any frame
    // has run.
    EXPECT_EQ(step, 1);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (handle.IsRunning() && std::chrono::steady_clock::now() < end) {
        // The queue is not drained by hand here: running frames must be enough to deliver the
        // completion and resume the routine.
        RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Checked first because the loop also ends at its time limit; a routine that is still waiting
    // then shows up here.
    EXPECT_EQ(handle.state(), Engine::RoutineState::Finished);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(out, "hello");
}

}  // namespace

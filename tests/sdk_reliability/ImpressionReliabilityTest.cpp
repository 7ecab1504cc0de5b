// Reliability runs of the impression records (label slow): a tracking process killed at a
// thousand moments, 200 records through a long offline spell, and a flaky endpoint. Each
// prints its figures (lost, duplicated, out of order, torn, sent again) on one line starting
// with "figures:".

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "engine/core/EngineLoop.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"
#include "platform/ServiceEndpoints.h"
#include "sdk/AdImpressionTracker.h"
#include "sdk/ImpressionQueue.h"
#include "support/BackendFixture.h"
#include "support/EngineFixture.h"
#include "support/Process.h"

// POSIX leaves it to the program to declare this; SpawnChild copies the parent's environment from
// it.
extern char** environ;

using namespace Tessaro::HyperCasual;
using nlohmann::json;

namespace {

// The first descriptor after the three standard ones. SpawnChild places the pipe's write end here
// and the child writes to it.
constexpr int kAckFd = 3;

// The child's side of the kill test (run by the parent through this same program): tracks an
// impression every other frame at about 500 frames a second, telling the parent the number of
// each one on fd 3 once TrackImpression has returned, until it is killed. With
// BILLOW_CHILD_MODE=drain it tracks nothing and exits once the queue is empty.
TEST(ImpressionChild, DISABLED_Run) {
    const char* data = std::getenv("BILLOW_CHILD_DATA");
    const char* backend = std::getenv("BILLOW_CHILD_BACKEND");
    const char* run = std::getenv("BILLOW_CHILD_RUN");
    const char* mode = std::getenv("BILLOW_CHILD_MODE");
    // These are set by SpawnChild; run by hand without them, the test stops here and does not loop
    // for ever.
    ASSERT_TRUE(data && backend && run && mode);
    bool drain = std::string(mode) == "drain";
    Engine::Paths::SetPersistentDataPath(data);
    Engine::Settings::Open(std::string(data) + "/settings.db");
    Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::Impressions, backend);
    Engine::RealClock clock;
    // The clock is a local, which is enough because the loop below is left only by a kill or
    // _Exit, never by returning.
    Engine::EngineLoop::SetClock(&clock);
    Engine::Time::SetTargetFrameRate(500);
    Engine::Application::SetPlaying(true);
    Engine::SceneManager::CreateScene("Child");
    auto* tracker = Engine::GameObject::Create(AdImpressionTracker::kObjectName)
                        ->AddComponent<AdImpressionTracker>();
    tracker->Initialize();
    for (int32_t i = 0;; ++i) {
        if (!drain && i % 2 == 0) {
            // Frames 0, 2 and 4 make records 0, 1 and 2, so a frame without a new record lies
            // between any two.
            int32_t n = i / 2;
            tracker->TrackImpression({{"run", std::atoi(run)}, {"i", n}}, "MoPub", 0.001);
            // Written only after TrackImpression has returned, so each number the parent reads
            // stands for a record that must survive the kill. Four bytes go into a pipe in one
            // piece, so a kill cannot leave half a number.
            if (::write(kAckFd, &n, sizeof n) != sizeof n) std::_Exit(3);
        }
        Engine::EngineLoop::RunFrame();
        // Both conditions are needed: the child must not leave while a send is still under way.
        // The parent checks for exit code 0.
        if (drain && tracker->queue().empty() && !tracker->sending()) std::_Exit(0);
    }
}

// The counts one run prints and checks. Compare fills all but torn, which it cannot see from the
// endpoint; the kill test sets that itself.
struct Figures {
    size_t made = 0, stored = 0, lost = 0, duplicated = 0, outOfOrder = 0, torn = 0, resent = 0;
    std::string Line() const {
        return "made " + std::to_string(made) + ", stored " + std::to_string(stored) + ", lost " +
               std::to_string(lost) + ", duplicated " + std::to_string(duplicated) +
               ", out of order " + std::to_string(outOfOrder) + ", torn " + std::to_string(torn) +
               ", sent again " + std::to_string(resent);
    }
};

// What the endpoint holds against what was made: `key` names a record ("run i", or "n").
template <class Key>
Figures Compare(const BillowTest::BackendFixture& backend, const std::set<Key>& made,
                Key (*keyOf)(const json&)) {
    Figures f;
    f.made = made.size();
    std::map<Key, int> seen;
    std::optional<Key> last;
    for (const json& r : backend.Impressions()) {
        Key k = keyOf(r);
        // Counts keys and not extra copies: a key that arrives three times adds one.
        if (++seen[k] == 2) ++f.duplicated;
        // Each record is compared with the one just before it, so 1, 3, 2, 4 counts one. A repeat
        // directly after itself counts here too, as it is not greater.
        if (last && !(*last < k)) ++f.outOfOrder;
        last = k;
    }
    f.stored = backend.Impressions().size();
    for (const Key& k : made)
        if (!seen.count(k)) ++f.lost;
    size_t posts = 0;
    for (auto& r : backend.Requests())
        if (r.route == "impressions" && r.status == 200) ++posts;
    // Posts answered 200 beyond the records stored: 205 such posts for 200 stored records give 5.
    // This relies on one record per post.
    f.resent = posts - f.stored;
    return f;
}

using RunKey = std::pair<int, int>;
// Pairs compare by run first and then by number, so (3, 40) comes before (4, 0) and the order
// check spans the children. A missing field becomes -1, which no child uses.
RunKey RunKeyOf(const json& r) {
    return {r.value("run", -1), r.value("i", -1)};
}

// Starts this same program as the child with ackFd on descriptor 3. Returns -1 when the start
// fails. The caller keeps ackFd and has to close it.
pid_t SpawnChild(const std::string& data, const std::string& backend, int run, const char* mode,
                 int ackFd) {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe");
    // These go ahead of the inherited variables, so that a variable of the same name in the
    // parent's environment is not the first one found.
    std::vector<std::string> env = {"BILLOW_CHILD_DATA=" + data, "BILLOW_CHILD_BACKEND=" + backend,
                                    "BILLOW_CHILD_RUN=" + std::to_string(run),
                                    std::string("BILLOW_CHILD_MODE=") + mode};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // The pointers are taken only once env is complete; adding a string later could move the
    // others and leave the pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {exe, "--gtest_filter=ImpressionChild.DISABLED_Run",
                                     "--gtest_also_run_disabled_tests"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The duplicate stays open across the exec, while the pipe's original descriptors close there
    // because they were made with O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&fa, ackFd, kAckFd);
    // Keeps the child's test output out of the parent's, where the figures line is printed.
    // Standard error is left as it is.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Each child continues with the queue the previous one left in the shared data folder. Afterwards
// a draining child empties it, and the endpoint's records are compared with the numbers
// acknowledged over the pipes.
TEST(ImpressionReliability, AThousandKillsLoseNothingAndDeliverEachRecordOnceInOrder) {
    BillowTest::BackendFixture backend;
    std::string data = BillowTest::MakeTempDir("billow-kill-");
    const uint32_t seed = 20240517;
    std::mt19937 random(seed);
    // The shortest lives can end before anything is tracked. At 2 ms a frame, 150 ms is about 75
    // frames, so at most some 38 records a run.
    std::uniform_int_distribution<int> lifetimeMs(5, 150);
    std::set<RunKey> made;
    size_t torn = 0;
    auto start = std::chrono::steady_clock::now();
    const int kRuns = 1000;
    for (int run = 0; run < kRuns; ++run) {
        int acks[2];
        // The parent closes its write end right after the spawn; otherwise the read loop below
        // would never see the end of the pipe and would block.
        ASSERT_EQ(::pipe2(acks, O_CLOEXEC), 0);
        pid_t child = SpawnChild(data, backend.url(), run, "track", acks[1]);
        ::close(acks[1]);
        ASSERT_GT(child, 0);
        // The moment of the kill is what varies; nothing below depends on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeMs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Read after the child is dead: the pipe keeps what was written, and a run's few numbers
        // are far too small to fill it and block the child.
        int32_t n = 0;
        while (::read(acks[0], &n, sizeof n) == sizeof n) made.insert({run, n});
        ::close(acks[0]);
        // A child that ended in any other way failed an assertion or a write, and its run would
        // say nothing about kills.
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << " ended by itself: " << status;
        // The queue as the kill left it reads without a fault.
        ASSERT_TRUE(Engine::Settings::Open(data + "/settings.db"));
        ImpressionQueue queue;
        // Adds up what Load returns for the queue as the kill left it; the total must be 0 at the
        // end. The settings are closed again before the next child opens the same file.
        torn += queue.Load().size();
        Engine::Settings::Close();
        // Leaves the loop and not the test, so the queue is still drained and the figures so far
        // are printed.
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(15)) {
            ADD_FAILURE() << "the kill runs took longer than 15 minutes; stopped after " << run;
            break;
        }
    }
    // A last run delivers whatever the kills left queued.
    int acks[2];
    // A draining child writes nothing, but SpawnChild needs a descriptor to pass on, so both ends
    // are closed straight after the spawn.
    ASSERT_EQ(::pipe2(acks, O_CLOEXEC), 0);
    pid_t child = SpawnChild(data, backend.url(), kRuns, "drain", acks[1]);
    ::close(acks[1]);
    ::close(acks[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Figures f = Compare<RunKey>(backend, made, RunKeyOf);
    f.torn = torn;
    // Records tracked whose acknowledgement the kill cut off are at the endpoint too: they
    // were made. Only records no child made would be foreign.
    size_t foreign = 0;
    for (const json& r : backend.Impressions()) {
        RunKey k = RunKeyOf(r);
        // A kill can fall between storing a record and acknowledging it, so each run may have one
        // record more than it reported. With 7 as the last number acknowledged, 8 is accepted and
        // 9 is foreign; number 0 is accepted because the kill may precede the first
        // acknowledgement.
        if (!made.count(k) && !made.count({k.first, k.second - 1}) && k.second != 0) ++foreign;
    }
    // The last figure is stored minus the acknowledged records that arrived: 20010 stored, 20000
    // made and 0 lost leave 10 whose acknowledgement was cut off.
    std::printf("figures: kill test, %d kills in %.0f s (seed %u): %s, unacknowledged %zu\n", kRuns,
                seconds, seed, f.Line().c_str(), f.stored - (f.made - f.lost));
    EXPECT_GT(f.made, 1000u) << "the children made too few records to tell anything";
    EXPECT_EQ(f.lost, 0u);
    EXPECT_EQ(f.duplicated, 0u);
    EXPECT_EQ(f.outOfOrder, 0u);
    EXPECT_EQ(f.torn, 0u);
    EXPECT_EQ(foreign, 0u);
    std::filesystem::remove_all(data);
}

// [SECTION] in-process runs on a manual clock

class ImpressionRunTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        data = BillowTest::MakeTempDir("billow-run-");
        Engine::Paths::SetPersistentDataPath(data);
        // Closed so that nothing stays open on an earlier test's file now that the data folder has
        // changed.
        Engine::Settings::Close();
        Engine::Application::SetPlaying(true);
        Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::Impressions, backend.url());
        eventLog = data + "/events.jsonl";
        Engine::EventLog::Open(eventLog);
    }
    void TearDown() override {
        Engine::EventLog::Close();
        EngineFixture::TearDown();
        Engine::WebRequest::Shutdown();
        Engine::Settings::Close();
        Platform::ServiceEndpoints::Reset();
        // The folder goes last, after the event log inside it and the settings have been closed.
        std::filesystem::remove_all(data);
    }
    // The game object owns the tracker; callers only borrow the pointer.
    AdImpressionTracker* MakeTracker() {
        auto* t = Engine::GameObject::Create(AdImpressionTracker::kObjectName)
                      ->AddComponent<AdImpressionTracker>();
        t->Initialize();
        return t;
    }
    // Frames until the queue is empty, each after the sender's pass has ended.
    bool Drain(AdImpressionTracker* t, int maxFrames) {
        // Sending takes real time while the clock moves only with frames. Waiting without running
        // frames keeps the manual clock from racing ahead of the network.
        for (int i = 0; i < maxFrames; ++i) {
            while (t->sending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (t->queue().empty()) return true;
            RunFrames(1);
        }
        // The last frame may have emptied the queue after the check inside the loop.
        return t->queue().empty();
    }
    std::vector<json> Records(const std::string& type) {
        std::vector<json> out;
        for (const auto& line : BillowTest::ReadLines(eventLog)) {
            // Parsing without exceptions turns an incomplete line into a discarded value, which is
            // no object and so is skipped.
            auto j = json::parse(line, nullptr, false);
            if (j.is_object() && j.value("type", "") == type) out.push_back(j);
        }
        return out;
    }
    // Static, so that it can be handed to Compare as a plain function pointer.
    static int NumberOf(const json& r) { return r.value("n", -1); }

    BillowTest::BackendFixture backend;
    std::string data, eventLog;
};

TEST_F(ImpressionRunTest, TwoHundredRecordsMadeOfflineAllArriveInOrderAfterCappedPauses) {
    backend.SetOffline(true);
    AdImpressionTracker* t = MakeTracker();
    std::set<int> made;
    // Made over about 20 minutes of real time while the endpoint refuses connections.
    for (int n = 0; n < 200; ++n) {
        t->TrackImpression({{"n", n}}, n % 2 ? "IronSource" : "MoPub", 0.002);
        made.insert(n);
        // 360 frames are 6 seconds at 60 a second, and 200 times 6 seconds makes the 20 minutes.
        RunFrames(360);
        while (t->sending()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    backend.SetOffline(false);
    // 18,000 frames are 300 seconds, enough to sit out a full pause of 120 seconds that began just
    // before the endpoint came back.
    ASSERT_TRUE(Drain(t, 60 * 300));
    std::vector<double> pauses;
    for (auto& r : Records("impression_retry")) pauses.push_back(r["pause_seconds"]);
    // Five pauses are compared one by one below, which needs that many to exist; the sixth shows
    // that retrying goes on after the cap is reached.
    ASSERT_GE(pauses.size(), 6u);
    // The first four are the cubes of 1 to 4. The next cube, 125, is over the cap and becomes 120.
    EXPECT_EQ(std::vector<double>(pauses.begin(), pauses.begin() + 5),
              (std::vector<double>{1, 8, 27, 64, 120}));
    for (double p : pauses) EXPECT_LE(p, 120);
    Figures f = Compare<int>(backend, made, NumberOf);
    std::printf("figures: offline then online, %zu pauses (1, 8, 27, 64, then 120 s): %s\n",
                pauses.size(), f.Line().c_str());
    EXPECT_EQ(f.lost, 0u);
    EXPECT_EQ(f.duplicated, 0u);
    EXPECT_EQ(f.outOfOrder, 0u);
}

TEST_F(ImpressionRunTest, AFlakyEndpointGetsEveryRecordOnce) {
    // Each fault hits about 30 % of requests with its own seed. The dropped answers matter most
    // for duplicates: the endpoint may have stored a record whose answer never arrived, and the
    // tracker then sends it again.
    const char* faults[] = {
        "impressions:status=500,rate=0.3,seed=1",
        "impressions:drop_after_bytes=4,rate=0.3,seed=2",
        "impressions:latency_ms=300,rate=0.3,seed=3",
        "impressions:content_length_delta=-5,rate=0.3,seed=4",
        "impressions:status=503,rate=0.3,seed=5",
    };
    AdImpressionTracker* t = MakeTracker();
    std::set<int> made;
    // Runs on through all the faults, giving 0 to 299, so the order check also covers the change
    // from one fault to the next.
    int n = 0;
    for (const char* fault : faults) {
        backend.SetFault(fault);
        for (int i = 0; i < 60; ++i, ++n) {
            t->TrackImpression({{"n", n}}, "MoPub", 0.001);
            made.insert(n);
        }
        // The queue is emptied before the next fault is set, so each fault meets its own 60
        // records. The limit is an hour of manual time, since repeated failures lengthen the
        // pauses.
        ASSERT_TRUE(Drain(t, 60 * 3600)) << fault;
    }
    size_t failures = Records("impression_failed").size();
    Figures f = Compare<int>(backend, made, NumberOf);
    std::printf(
        "figures: flaky endpoint (30 %% of requests: 500, 503, dropped answers, 300 ms "
        "late, cut bodies), %zu failed attempts: %s\n",
        failures, f.Line().c_str());
    // Without a single failed attempt the zeros below would prove nothing about retrying.
    EXPECT_GT(failures, 0u);
    EXPECT_EQ(f.lost, 0u);
    EXPECT_EQ(f.duplicated, 0u);
    EXPECT_EQ(f.outOfOrder, 0u);
}

}  // namespace

// The game against its backend on loopback: started headless with --backend, it reports its
// session to the analytics collector, also when the collector was away at first, and over
// HTTPS with a certificate it was told to trust.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/Process.h"

namespace {
using BillowTest::BackendFixture;
using nlohmann::json;

BillowTest::ProcessResult RunGame(const std::string& dataDir, std::vector<std::string> extra) {
    std::vector<std::string> args = {"--headless", "--frames",   "30",   "--speed",
                                     "max",        "--data-dir", dataDir};
    args.insert(args.end(), extra.begin(), extra.end());
    return BillowTest::RunProcess(BILLOW_EXE, args);
}

TEST(BackendScenario, TheGameReportsItsSessionToTheCollector) {
    BackendFixture backend;
    std::string data = backend.folder() + "/game";
    auto r = RunGame(data, {"--backend", backend.url()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(backend.WaitForReceived("analytics", 1));
    auto events = backend.AnalyticsEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["name"], "session_start");
    EXPECT_EQ(events[0]["params"]["backend"], backend.url());
    EXPECT_EQ(events[0]["params"]["headless"], true);
    EXPECT_FALSE(std::filesystem::exists(data + "/analytics/queue.jsonl"));
}

// Offline, the game still starts and plays; what it could not send goes out on the next run,
// once each.
TEST(BackendScenario, ASessionRecordedOfflineIsDeliveredByTheNextRun) {
    BackendFixture backend;
    std::string data = backend.folder() + "/game";
    backend.SetOffline(true);
    auto offline = RunGame(data, {"--backend", backend.url()});
    ASSERT_EQ(offline.exitCode, 0) << offline.err;
    EXPECT_TRUE(std::filesystem::exists(data + "/analytics/queue.jsonl"));
    backend.SetOffline(false);
    auto online = RunGame(data, {"--backend", backend.url()});
    ASSERT_EQ(online.exitCode, 0) << online.err;
    ASSERT_TRUE(backend.WaitForReceived("analytics", 2));
    auto events = backend.AnalyticsEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NE(events[0]["id"], events[1]["id"]);
    for (auto& e : events) EXPECT_EQ(e["name"], "session_start");
}

TEST(BackendScenario, OverHttpsTheGameTrustsOnlyTheCertificateItIsGiven) {
    BackendFixture backend({.tls = true});
    std::string data = backend.folder() + "/game";
    // Without the certificate the peer is not trusted: nothing is sent, the event waits.
    auto untrusted = RunGame(data, {"--backend", backend.url()});
    ASSERT_EQ(untrusted.exitCode, 0) << untrusted.err;
    EXPECT_TRUE(backend.AnalyticsEvents().empty());
    auto trusted = RunGame(data, {"--backend", backend.url(), "--ca-file", backend.caFile()});
    ASSERT_EQ(trusted.exitCode, 0) << trusted.err;
    ASSERT_TRUE(backend.WaitForReceived("analytics", 2));
    EXPECT_EQ(backend.AnalyticsEvents().size(), 2u);
}

TEST(BackendScenario, ABackendAddressThatIsNoServerIsRefusedAtTheCommandLine) {
    for (const char* bad : {"localhost:8480", "ftp://127.0.0.1", "http://"}) {
        SCOPED_TRACE(bad);
        auto r =
            BillowTest::RunProcess(BILLOW_EXE, {"--headless", "--frames", "1", "--backend", bad});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("--backend"), std::string::npos) << r.err;
    }
}

}  // namespace

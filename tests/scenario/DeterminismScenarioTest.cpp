// The same build, seed, options and input give the same event log, record for record: a
// headless run with the bot against the backend on loopback, and a run in a window, each made
// twice and compared. Only what the wall clock or the system's random source decides is set
// aside: timestamps of records sent to servers, the first-start date, identifiers made from
// the clock, frame times, and the random identifiers of own adverts shown.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/GameRun.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

constexpr const char* kXvfbRun = "/usr/bin/xvfb-run";

// Fields whose values come from the wall clock (in any record, at any depth).
const std::set<std::string> kWallClockFields = {"event_timestamp", "request_timestamp",
                                                "appsflyer_id"};

void Mask(json& value, const std::string& runDir) {
    static const std::regex kDate(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\dZ?)");
    static const std::regex kUuid(
        R"([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})");
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (kWallClockFields.count(it.key()))
                it.value() = "<wall clock>";
            else
                Mask(it.value(), runDir);
        }
    } else if (value.is_array()) {
        for (auto& v : value) Mask(v, runDir);
    } else if (value.is_string()) {
        std::string s = value.get<std::string>();
        for (size_t at; (at = s.find(runDir)) != std::string::npos;)
            s.replace(at, runDir.size(), "<run>");
        value = std::regex_replace(std::regex_replace(s, kDate, "<date>"), kUuid, "<id>");
    }
}

std::vector<std::string> Normalised(const std::string& log, const std::string& runDir) {
    std::vector<std::string> out;
    for (json r : BillowTest::ReadEventLog(log)) {
        if (r["type"] == "frame_rate") continue;
        if (r["type"] == "log" && r["message"].get<std::string>().starts_with("Frames: ")) continue;
        Mask(r, runDir);
        out.push_back(r.dump());
    }
    return out;
}

struct DeterminismCase {
    const char* name;
    bool window;
    std::vector<std::string> args;
};

class Determinism : public ::testing::TestWithParam<DeterminismCase> {};

TEST_P(Determinism, TwoRunsGiveTheSameEventLog) {
    const DeterminismCase& c = GetParam();
    if (c.window && !std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    BillowTest::BackendFixture backend;
    // Interstitials every second level change, every third one an own advert (the example
    // waterfall's, with its creative downloaded): the network's answers matter to the run.
    backend.SetRemoteConfig({{"interstitial_display_type", "interval"},
                             {"interstitial_interval", "2"},
                             {"banners_active", "true"},
                             {"XpigInterstitialInterval", "3"}});
    std::vector<std::vector<std::string>> logs;
    for (int run = 0; run < 2; ++run) {
        const std::string dir = backend.folder() + "/run" + std::to_string(run);
        std::vector<std::string> args = {
            "--autoplay",         "--speed",     "max",        "--seed",      "21",
            "--backend",          backend.url(), "--data-dir", dir + "/data", "--event-log",
            dir + "/events.jsonl"};
        if (!c.window) args.push_back("--headless");
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string exe = BILLOW_EXE;
        // On a display shared with other tests' windows the game loses and regains the focus
        // when they come and go, and logs it (music paused): a window gets an X server of its
        // own where there is one to start.
        if (c.window && access(kXvfbRun, X_OK) == 0) {
            args.insert(args.begin(), {"-a", "-s", "-screen 0 1280x1024x24", exe});
            exe = kXvfbRun;
        }
        auto r = BillowTest::RunProcess(exe, args, 280);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        logs.push_back(Normalised(dir + "/events.jsonl", dir));
    }
    ASSERT_GT(logs[0].size(), 100u);
    const size_t n = std::min(logs[0].size(), logs[1].size());
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(logs[0][i], logs[1][i]) << "the runs part at record " << i;
    EXPECT_EQ(logs[0].size(), logs[1].size());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Determinism,
    ::testing::Values(DeterminismCase{"HeadlessTwelveLevels", false, {"--levels", "12"}},
                      // A window draws every frame in software: a shorter run.
                      DeterminismCase{"WindowedOneLevel", true, {"--levels", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

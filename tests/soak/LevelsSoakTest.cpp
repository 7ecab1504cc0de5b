// Two hundred levels with the bot, adverts at their defaults, against a backend that answers
// slowly and fails a fifth of its requests: the run ends on its own, reports no error the
// faults do not explain, keeps its memory flat, delivers every impression exactly once and
// gives the game its clock back after every advert.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "soak/SoakChecks.h"
#include "soak/SoakRun.h"
#include "support/BackendFixture.h"
#include "support/GameRun.h"

namespace {
using BillowTest::SoakRun;

constexpr int kLevels = 200;
constexpr long kMemoryGrowthLimitKb = 5 * 1024;

// Error lines the flaky backend explains: a creative or a configuration answered 503, or no
// answer at all in time.
const std::vector<std::string> kExplained = {
    "[CP] Could not download asset",
    "Server Error",
};

TEST(LevelsSoak, TwoHundredLevelsAgainstAFlakyBackend) {
    BillowTest::BackendFixture::Options o;
    o.faults = {"*:status=503,rate=0.2,seed=18,base_latency_ms=100"};
    BillowTest::BackendFixture backend(o);
    const std::string dir = backend.folder() + "/game";
    const std::string log = dir + "/events.jsonl";
    std::filesystem::create_directories(dir);
    SoakRun run({BILLOW_EXE, "--headless", "--autoplay", "--speed", "max", "--levels",
                 std::to_string(kLevels), "--seed", "18", "--backend", backend.url(), "--data-dir",
                 dir + "/data", "--event-log", log},
                log, dir + "/game.err");
    const int code = run.Follow(40 * 60);
    EXPECT_EQ(code, 0) << "see " << dir << "/game.err";
    EXPECT_EQ(run.levels().size(), size_t(kLevels));

    const auto errors = BillowTest::ErrorLines(run.records());
    const auto unexpected = BillowTest::Unexpected(errors, kExplained);
    for (const std::string& line : unexpected) ADD_FAILURE() << "unexpected error: " << line;

    const long peak20 = run.PeakRssKbAt(20), peakEnd = run.PeakRssKbAt(kLevels);
    ASSERT_GT(peak20, 0);
    ASSERT_GT(peakEnd, 0);
    EXPECT_LE(peakEnd - peak20, kMemoryGrowthLimitKb)
        << "peak resident memory grew from " << peak20 << " kB at level 20 to " << peakEnd
        << " kB at level " << kLevels;

    const auto ledger = BillowTest::CompareImpressions(
        run.records(), backend, BillowTest::StoredImpressionQueue(dir + "/data"));
    EXPECT_GT(ledger.made, 0u);
    EXPECT_EQ(ledger.duplicated, 0u);
    for (const std::string& r : ledger.lost) ADD_FAILURE() << "impression lost: " << r;
    for (const std::string& r : ledger.foreign) ADD_FAILURE() << "impression never made: " << r;

    const auto clock = BillowTest::TimeScaleFaults(run.records());
    for (const std::string& f : clock) ADD_FAILURE() << f;

    size_t failedRequests = 0, rewarded = 0, interstitials = 0, own = 0;
    for (const auto& r : backend.Requests()) failedRequests += r.status == 503;
    for (const auto& r : run.records()) {
        rewarded += r["type"] == "rewarded_play";
        interstitials += r["type"] == "ad_show" && r.value("format", "") != "rewarded";
        own += r["type"] == "cp_ad_shown";
    }
    std::cout << "figures: levels=" << run.levels().size() << " wall_s=" << run.wallSeconds()
              << " s_per_level="
              << run.wallSeconds() / double(std::max<size_t>(1, run.levels().size()))
              << " peak_rss_kb_20=" << peak20 << " peak_rss_kb_" << kLevels << "=" << peakEnd
              << " impressions_made=" << ledger.made << " delivered=" << ledger.stored
              << " duplicated=" << ledger.duplicated << " still_queued=" << ledger.queued
              << " lost=" << ledger.lost.size() << " rewarded=" << rewarded
              << " ad_shows=" << interstitials << " own_ads=" << own
              << " backend_requests=" << backend.Requests().size()
              << " backend_503=" << failedRequests << " error_lines=" << errors.size()
              << " unexpected_error_lines=" << unexpected.size()
              << " time_scale_faults=" << clock.size() << std::endl;
}

}  // namespace

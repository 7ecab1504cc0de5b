// The game against its backend with an own interstitial: the waterfall arrives, the creatives
// are downloaded, the interstitial is shown, a scripted player taps its button (the click goes
// through the backend's tracking link to the store) and closes it once the countdown allows.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

std::vector<json> Records(const std::string& path, const std::string& type) {
    std::vector<json> out;
    for (auto& line : BillowTest::ReadLines(path)) {
        json record = json::parse(line, nullptr, false);
        if (!record.is_discarded() && record.value("type", "") == type) out.push_back(record);
    }
    return out;
}

TEST(CrossPromoScenario, AnOwnInterstitialIsShownClickedAndClosedByAScript) {
    BillowTest::BackendFixture backend;
    const std::string dir = backend.folder() + "/game";
    const std::string log = dir + "/events.jsonl";
    const std::string script = backend.folder() + "/script.json";
    // Screen pixels from the bottom-left of the 540x960 screen: the interstitial's "Play now"
    // button, then its close button too early (refused) and after the countdown.
    std::ofstream(script) << R"({"events": [
        {"at": 2.0, "tap": [270, 130]},
        {"at": 2.5, "tap": [490, 895]},
        {"at": 7.0, "tap": [490, 895]}]})";
    auto r = BillowTest::RunProcess(
        BILLOW_EXE, {"--headless", "--speed", "max", "--frames", "600", "--data-dir", dir + "/data",
                     "--event-log", log, "--backend", backend.url(), "--accept-privacy", "--own-ad",
                     "interstitial", "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::vector<std::string> events;
    for (auto& record : Records(log, "own_ad")) events.push_back(record["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"show", "shown", "clicked", "hidden"}));
    EXPECT_EQ(Records(log, "cp_waterfall_fetched").size(), 1u);
    EXPECT_EQ(Records(log, "cp_impression").size(), 1u);
    auto opened = Records(log, "open_url");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["scheme"], "market");
    ASSERT_TRUE(backend.WaitForReceived("clicks", 1));
    EXPECT_EQ(backend.Clicks().size(), 1u);
}

}  // namespace

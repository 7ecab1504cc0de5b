#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace {
using nlohmann::json;

std::vector<json> Records(const std::string& path) {
    std::vector<json> out;
    for (auto& line : BillowTest::ReadLines(path)) out.push_back(json::parse(line));
    return out;
}

TEST(StartupScenario, HeadlessRunLoadsTheThreeScenesAndQuitsAfterItsFrames) {
    std::string dir = BillowTest::MakeTempDir("billow-scenario-");
    std::string log = dir + "/events.jsonl";
    auto r = BillowTest::RunProcess(
        BILLOW_EXE, {"--headless", "--frames", "30", "--speed", "max", "--seed", "7", "--data-dir",
                     dir + "/data", "--event-log", log});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> loaded;
    int64_t quitFrames = -1;
    uint64_t seed = 0;
    for (auto& rec : Records(log)) {
        if (rec["type"] == "scene_loaded") loaded.push_back(rec["scene"]);
        if (rec["type"] == "app_quit") quitFrames = rec["frames"];
        if (rec["type"] == "app_start") seed = rec["seed"];
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"Startup", "UI", "SampleScene"}));
    EXPECT_EQ(quitFrames, 30);
    EXPECT_EQ(seed, 7u);
}

TEST(StartupScenario, UnknownOptionIsRefusedWithAMessage) {
    auto r = BillowTest::RunProcess(BILLOW_EXE, {"--no-such-option"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("no-such-option"), std::string::npos) << r.err;
}

}  // namespace

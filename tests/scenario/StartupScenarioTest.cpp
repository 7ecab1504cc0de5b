#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
        BILLOW_EXE, {"--headless", "--accept-privacy", "--frames", "30", "--speed", "max", "--seed",
                     "7", "--data-dir", dir + "/data", "--event-log", log});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> loaded;
    int64_t quitFrames = -1;
    uint64_t seed = 0;
    for (auto& rec : Records(log)) {
        if (rec["type"] == "scene_loaded") loaded.push_back(rec["scene"]);
        if (rec["type"] == "app_quit") quitFrames = rec["frames"];
        if (rec["type"] == "app_start") seed = rec["seed"];
    }
    // The screens' scene is held back until the privacy policy is accepted, so it comes last.
    EXPECT_EQ(loaded, (std::vector<std::string>{"Startup", "SampleScene", "UI"}));
    EXPECT_EQ(quitFrames, 30);
    EXPECT_EQ(seed, 7u);
    // The frame rate closes the record, and is said in the log.
    auto records = Records(log);
    ASSERT_FALSE(records.empty());
    const json& rate = records.back();
    EXPECT_EQ(rate["type"], "frame_rate");
    EXPECT_EQ(rate["frames"], 30);
    const double mean = rate["mean_ms"], p99 = rate["p99_ms"], max = rate["max_ms"];
    EXPECT_GT(mean, 0.0);
    EXPECT_LE(mean, max);
    EXPECT_LE(p99, max);
    EXPECT_NE(r.err.find("Frames: 30, mean "), std::string::npos) << r.err;
}

TEST(StartupScenario, UnknownOptionIsRefusedWithAMessage) {
    auto r = BillowTest::RunProcess(BILLOW_EXE, {"--no-such-option"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("no-such-option"), std::string::npos) << r.err;
}

// Command lines that would run with something other than what they say are refused before
// anything is written; a run that cannot keep its event log fails with the system's reason.
struct RefusedRun {
    const char* name;
    std::vector<std::string> args;  // "DATA" stands for the run's data folder
    const char* message;
};

void PrintTo(const RefusedRun& c, std::ostream* os) {
    *os << c.name;
}

class RefusedCommandLine : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedCommandLine, ExitsNonZeroWithTheReasonAndKeepsTheDataFolder) {
    std::string dir = BillowTest::MakeTempDir("billow-scenario-");
    const std::string data = dir + "/data";
    auto first = BillowTest::RunProcess(
        BILLOW_EXE, {"--headless", "--frames", "2", "--speed", "max", "--data-dir", data});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const auto stored = std::filesystem::file_size(data + "/settings.db");

    std::vector<std::string> args{"--headless", "--frames", "2", "--speed", "max"};
    for (std::string a : GetParam().args) {
        if (auto at = a.find("DATA"); at != std::string::npos) a.replace(at, 4, data);
        args.push_back(a);
    }
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
        args.insert(args.end(), {"--data-dir", data});
    auto r = BillowTest::RunProcess(BILLOW_EXE, args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(std::filesystem::file_size(data + "/settings.db"), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedCommandLine,
    ::testing::Values(
        RefusedRun{"NegativeSeed", {"--seed", "-1"}, "not an unsigned 64-bit number"},
        RefusedRun{"FloatingSeed", {"--seed", "1e23"}, "not an unsigned 64-bit number"},
        RefusedRun{"SeedOf2To64", {"--seed", "18446744073709551616"}, "not an unsigned 64-bit"},
        RefusedRun{"EmptyDataDir", {"--data-dir", ""}, "--data-dir: may not be empty"},
        RefusedRun{"EventLogOverTheSettings",
                   {"--event-log", "DATA/settings.db"},
                   "is inside the data folder"},
        RefusedRun{"EventLogOnAFullDisk", {"--event-log", "/dev/full"}, "No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupScenario, LargestSeedIsAccepted) {
    std::string dir = BillowTest::MakeTempDir("billow-scenario-");
    std::string log = dir + "/events.jsonl";
    auto r = BillowTest::RunProcess(
        BILLOW_EXE, {"--headless", "--frames", "1", "--speed", "max", "--seed",
                     "18446744073709551615", "--data-dir", dir + "/data", "--event-log", log});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    uint64_t seed = 0;
    for (auto& rec : Records(log))
        if (rec["type"] == "app_start") seed = rec["seed"];
    EXPECT_EQ(seed, 18446744073709551615u);
}

// A broken content file (a scene, the layer matrix) stops the run at start with the file, the
// place and the reason, and exit code 2; the shipped content is untouched because the run reads
// a copy.
TEST(StartupScenario, ABrokenContentFileStopsWithFilePlaceAndReason) {
    namespace fs = std::filesystem;
    std::string dir = BillowTest::MakeTempDir("billow-scenario-");
    struct Case {
        const char* file;
        const char* text;
        const char* place;
        const char* reason;
    };
    const Case cases[] = {
        {"scenes/SampleScene.scene.json", "{\"objects\": [ {\"name\": \"A\",, } ]}", "line 1",
         "syntax"},
        {"scenes/SampleScene.scene.json",
         "{\"objects\": [ {\"components\": [ {\"type\": \"NoSuchThing\"} ]} ]}",
         "/objects/0/components/0", "NoSuchThing"},
        // The layer matrix is read by the game itself, not only by the tests.
        {"physics/LayerCollisionMatrix.json", "{\"layers\": {\"40\": \"TooHigh\"}}", "layers.40",
         "not a layer number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir + "/content");
        fs::copy(std::string(BILLOW_SOURCE_DIR "/content"), dir + "/content",
                 fs::copy_options::recursive);
        std::ofstream(dir + "/content/" + c.file) << c.text;
        auto r = BillowTest::RunProcess(
            BILLOW_EXE, {"--headless", "--frames", "10", "--speed", "max", "--data-dir",
                         dir + "/data", "--content", dir + "/content"});
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(fs::path(c.file).filename().string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.place), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
}

// A configuration document that is not JSON stops start-up with the message that says which
// file to look at; nothing of the game runs. One that is not there at all is only a warning:
// the services run on their defaults and the game starts.
TEST(StartupScenario, ACorruptedConfigurationStopsStartUpAMissingOneWarns) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool remove;  // both copies, or else the packed one corrupted
        int exitCode;
        const char* message;
        size_t scenes;
    };
    for (const Case& c :
         {Case{"corrupted", false, 2, "Corrupted config file. Check config.json.", 0},
          // Without the document there is no consent node: the privacy policy cannot be asked,
          // so the loading screen holds the screens' scene back.
          Case{"missing", true, 0, "Local config not found", 2}}) {
        SCOPED_TRACE(c.name);
        std::string dir = BillowTest::MakeTempDir("billow-scenario-");
        fs::copy(std::string(BILLOW_SOURCE_DIR "/content"), dir + "/content",
                 fs::copy_options::recursive);
        if (c.remove) {
            fs::remove(dir + "/content/Resources/Core/config.json");
            fs::remove(dir + "/content/StreamingAssets/Core/config.json");
        } else {
            std::ofstream(dir + "/content/Resources/Core/config.json") << "{ \"logger\": [ ";
        }
        std::string log = dir + "/events.jsonl";
        auto r = BillowTest::RunProcess(
            BILLOW_EXE, {"--headless", "--frames", "10", "--speed", "max", "--data-dir",
                         dir + "/data", "--content", dir + "/content", "--event-log", log});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        size_t scenes = 0;
        for (auto& rec : Records(log)) scenes += rec["type"] == "scene_loaded";
        EXPECT_EQ(scenes, c.scenes);
    }
}

// --script plays its taps through the run; a broken script stops it before the first frame.
TEST(StartupScenario, AScriptIsPlayedAndABrokenOneStopsTheRun) {
    std::string dir = BillowTest::MakeTempDir("billow-scenario-");
    std::ofstream(dir + "/good.json") << R"({"events": [{"at": 0.1, "tap": [270, 480]},
        {"at": 0.2, "drag": {"from": [100, 300], "to": [300, 300], "duration": 0.2}}]})";
    std::ofstream(dir + "/bad.json") << R"({"events": [{"at": 0.1, "tap": "middle"}]})";
    std::string log = dir + "/events.jsonl";
    auto good = BillowTest::RunProcess(
        BILLOW_EXE, {"--headless", "--frames", "30", "--speed", "max", "--data-dir", dir + "/data",
                     "--script", dir + "/good.json", "--event-log", log});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    int64_t scripted = -1, played = -1;
    for (auto& rec : Records(log)) {
        if (rec["type"] == "input_script") scripted = rec["events"];
        if (rec["type"] == "input_script_end") played = rec["played"];
    }
    EXPECT_EQ(scripted, 3 + 12);  // a tap is 3 events, a drag of 10 steps is 12
    EXPECT_EQ(played, scripted);  // all of them by 0.4 s of the run's 0.5 s

    auto bad = BillowTest::RunProcess(
        BILLOW_EXE, {"--headless", "--frames", "30", "--speed", "max", "--data-dir", dir + "/data",
                     "--script", dir + "/bad.json"});
    EXPECT_EQ(bad.exitCode, 2) << bad.err;
    EXPECT_NE(bad.err.find("bad.json: /events/0/tap"), std::string::npos) << bad.err;
}

}  // namespace

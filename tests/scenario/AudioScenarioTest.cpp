// The sound in a whole headless run: the dummy driver stands in for the device, a damaged
// sound file costs only that sound, and --mute leaves the stored choice alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace {
using nlohmann::json;
namespace fs = std::filesystem;

std::vector<json> Records(const std::string& path, const std::string& type) {
    std::vector<json> out;
    for (auto& line : BillowTest::ReadLines(path)) {
        json r = json::parse(line);
        if (r["type"] == type) out.push_back(r);
    }
    return out;
}

TEST(AudioScenario, ADamagedSoundIsReportedOnceAndTheRunGoesOn) {
    std::string dir = BillowTest::MakeTempDir("billow-audio-");
    fs::copy(BILLOW_SOURCE_DIR "/content", dir + "/content", fs::copy_options::recursive);
    std::ofstream(dir + "/content/sounds/gem.wav", std::ios::trunc) << "RIFF, but no sound";
    const std::vector<std::string> common = {"--headless",     "--frames",   "30",
                                             "--speed",        "max",        "--content",
                                             dir + "/content", "--data-dir", dir + "/data"};

    std::vector<std::string> args = common;
    args.insert(args.end(), {"--mute", "--event-log", dir + "/muted.jsonl"});
    auto r = BillowTest::RunProcess(BILLOW_EXE, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto device = Records(dir + "/muted.jsonl", "audio_device");
    ASSERT_EQ(device.size(), 1u);
    EXPECT_EQ(device[0]["driver"], "dummy");
    auto errors = Records(dir + "/muted.jsonl", "sound_error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["name"], "gem");
    ASSERT_EQ(Records(dir + "/muted.jsonl", "audio_muted").size(), 1u);
    EXPECT_EQ(Records(dir + "/muted.jsonl", "app_quit").size(), 1u);

    // The next run is not muted: --mute was for that run only.
    args = common;
    args.insert(args.end(), {"--event-log", dir + "/next.jsonl"});
    r = BillowTest::RunProcess(BILLOW_EXE, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Records(dir + "/next.jsonl", "audio_muted").empty());
    auto settings = Records(dir + "/next.jsonl", "audio_settings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]["muted"], false);
    EXPECT_EQ(settings[0]["volume"], 1.0);
    fs::remove_all(dir);
}

}  // namespace

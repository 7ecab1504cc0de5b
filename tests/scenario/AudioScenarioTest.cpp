// The sound in a whole headless run: a level's moments each sound in order, the dummy driver
// stands in for the device, a damaged sound file costs only that sound, and --mute leaves the
// stored choice alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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

// A level played by the bot: each moment of the game's record is followed by its sound, and
// nothing else of the level sounds. What a record calls for:
std::vector<std::string> SoundsFor(const json& r) {
    const std::string type = r["type"];
    if (type == "game_state") {
        if (r["state"] == "InGame") return {"tap_start", "music_run"};
        if (r["state"] == "EndGame") return {"win", "music_menu"};
        if (r["state"] == "FailGame") return {"fail", "music_menu"};
    }
    if (type == "pickup") return {r["kind"] == "gem" ? "gem" : "skirt_piece"};
    if (type == "cut") return {"cutter"};
    if (type == "damage") return {r["element"] == "BurnPad" ? "burn_pad" : "cutter"};
    if (type == "fan") return {"fan_lift"};
    if (type == "hoop") return {"hoop"};
    if (type == "hoop_locked") return {"multiplier"};
    if (type == "player_state") {
        if (r["state"] == "Sliding") return {"rail_grind"};
        if (r["from"] == "Sliding") return {"stop rail_grind"};
    }
    return {};
}

TEST(AudioScenario, ABotRunSoundsTheLevelsMomentsInOrder) {
    std::string dir = BillowTest::MakeTempDir("billow-audio-run-");
    auto r = BillowTest::RunProcess(
        BILLOW_EXE,
        {"--headless", "--autoplay", "--speed", "max", "--levels", "1", "--seed", "5", "--data-dir",
         dir + "/data", "--event-log", dir + "/events.jsonl"},
        120);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The level's own sounds (screens and buttons add theirs, which are not looked at here).
    const std::set<std::string> level = {
        "tap_start", "skirt_piece", "gem", "cutter", "burn_pad",  "fan_lift",  "rail_grind",
        "hoop",      "multiplier",  "win", "fail",   "music_run", "music_menu"};
    // Loading the level starts the menus' music, before anything is played.
    std::vector<std::string> expected = {"music_menu"}, heard;
    for (auto& line : BillowTest::ReadLines(dir + "/events.jsonl")) {
        json rec = json::parse(line);
        for (auto& s : SoundsFor(rec)) expected.push_back(s);
        const bool started = rec["type"] == "sound_started";
        if ((started || rec["type"] == "sound_stopped") && level.count(rec["name"]))
            heard.push_back((started ? "" : "stop ") + rec["name"].get<std::string>());
    }
    EXPECT_EQ(heard, expected);
    // The tutorial has all of these: the comparison above is over a whole level.
    for (const char* s :
         {"tap_start", "music_run", "skirt_piece", "gem", "fan_lift", "hoop", "multiplier", "win"})
        EXPECT_NE(std::find(heard.begin(), heard.end(), s), heard.end()) << s;
    fs::remove_all(dir);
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

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/Process.h"

namespace {
using nlohmann::json;

std::vector<json> Records(const std::string& path) {
    std::vector<json> out;
    for (auto& line : BillowTest::ReadLines(path)) out.push_back(json::parse(line));
    return out;
}

// A fresh player's first eight levels, played by the bot through the game's own input: the
// tutorial first, then normal levels, the bonus level in slot 6; every level won, every state
// change and the stored counters in the event log.
TEST(AutoplayScenario, EightLevelsFromAFreshStart) {
    std::string dir = BillowTest::MakeTempDir("billow-autoplay-");
    std::string log = dir + "/events.jsonl";
    auto r =
        BillowTest::RunProcess(BILLOW_EXE,
                               {"--headless", "--autoplay", "--speed", "max", "--levels", "8",
                                "--seed", "5", "--data-dir", dir + "/data", "--event-log", log},
                               240);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> kinds, results, states;
    json counters;
    int64_t coinsWon = 0;
    for (auto& rec : Records(log)) {
        if (rec["type"] == "level_spawned") kinds.push_back(rec["kind"]);
        if (rec["type"] == "level_end") {
            results.push_back(rec["result"]);
            coinsWon += rec["coins"].get<int64_t>();
        }
        // The bot also visits the store between levels; the levels' own states are these.
        if (rec["type"] == "game_state" && rec["state"] != "Store" && rec["state"] != "PreGame")
            states.push_back(rec["state"]);
        if (rec["type"] == "stored_counters") counters = rec;
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"Tutorial", "Normal", "Normal", "Present", "Normal",
                                               "Normal", "BonusLevel", "Normal"}));
    EXPECT_EQ(results, std::vector<std::string>(8, "win"));
    // Each level goes PreGame (a new load starts there) -> InGame -> EndGame.
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {"InGame", "EndGame"});
    EXPECT_EQ(states, expected);
    ASSERT_FALSE(counters.is_null());
    EXPECT_EQ(counters["Level"], 7);       // the tutorial and six normal levels
    EXPECT_EQ(counters["BonusLevel"], 1);  // slot 6
    EXPECT_EQ(counters["WorldColorOn"], 1);
    EXPECT_EQ(counters["WorldColorCount"], 1);
    EXPECT_GT(counters["Coins"].get<int64_t>(), 0);
    EXPECT_GT(coinsWon, 0);
}

// Every shipped level, won by the bot: 38 slots from a fresh start play the tutorial, all 24
// normal levels (and the first five again) and all six bonus levels; the special level, which
// only a rewarded video opens, is played through --level.
TEST(AutoplayScenario, TheBotWinsEveryShippedLevel) {
    std::string dir = BillowTest::MakeTempDir("billow-autoplay-all-");
    struct Run {
        std::vector<std::string> args;
        size_t levels;
    };
    const Run runs[] = {
        {{"--levels", "38"}, 38},
        {{"--levels", "1", "--level", "levels/SpecialLevel.prefab.json"}, 1},
    };
    std::set<std::string> won;
    for (size_t i = 0; i < std::size(runs); ++i) {
        std::string log = dir + "/events" + std::to_string(i) + ".jsonl";
        std::vector<std::string> args = {
            "--headless",  "--autoplay", "--speed",    "max",
            "--seed",      "3",          "--data-dir", dir + "/data" + std::to_string(i),
            "--event-log", log};
        args.insert(args.end(), runs[i].args.begin(), runs[i].args.end());
        auto r = BillowTest::RunProcess(BILLOW_EXE, args, 240);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        size_t ended = 0;
        for (auto& rec : Records(log))
            if (rec["type"] == "level_end") {
                ++ended;
                EXPECT_EQ(rec["result"], "win") << rec.dump();
                won.insert(rec["template"].get<std::string>());
            }
        EXPECT_EQ(ended, runs[i].levels);
    }
    size_t shipped = 0;
    for (auto& e : std::filesystem::directory_iterator(BILLOW_SOURCE_DIR "/content/levels")) {
        std::string name = e.path().filename().string();
        name = name.substr(0, name.find('.')) + "(Clone)";
        EXPECT_TRUE(won.count(name)) << name << " was not won";
        ++shipped;
    }
    EXPECT_EQ(won.size(), shipped);
}

}  // namespace

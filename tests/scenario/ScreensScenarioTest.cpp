// Fifteen levels from a fresh start with the bot answering every screen, as a player would:
// the event log shows the screens, the coins earned and spent, the skins unlocked and worn and
// the presents taken, and the stored settings at the end agree with it.

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/io/Settings.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

// Plays fifteen levels in a separate headless process and rebuilds the player's progress from its
// event log, then compares that with the settings the run stored. The starting coins are written
// to the settings before the run, and the same number seeds the running balance here. The log is
// read in order, since each coin record is measured against the balance left by the one before it.
TEST(ScreensScenario, FifteenLevelsOfScreensStoreAndPresentsAgreeWithStoredSettings) {
    const std::string dir = BillowTest::MakeTempDir("billow-screens-");
    const std::string log = dir + "/events.jsonl";
    // A player who saved up: enough for one random unlock within the run.
    ASSERT_TRUE(Engine::Settings::Open(dir + "/data/settings.db"));
    Engine::Settings::SetInt("Coins", 2000);
    // Closed before the game starts, because the game opens the same data folder as its own
    // process; the test opens it again only after the run has ended.
    Engine::Settings::Close();

    auto r = BillowTest::RunProcess(
        BILLOW_EXE,
        {"--headless", "--autoplay", "--speed", "max", "--levels", "15", "--seed", "7",
         "--accept-privacy", "--mute", "--data-dir", dir + "/data", "--event-log", log},
        280);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::set<std::string> screens;
    int levels = 0, presents = 0, unlocks = 0;
    int64_t balance = 2000, earned = 0, spent = 0;
    std::map<std::string, std::string> worn;  // kind -> tag
    std::set<std::string> unlockedKeys;
    int lastPresentLevel = -1;
    for (auto& line : BillowTest::ReadLines(log)) {
        const json rec = json::parse(line);
        const std::string type = rec["type"];
        if (type == "screens")
            for (auto& s : rec["shown"]) screens.insert(s.get<std::string>());
        if (type == "level_end") ++levels;
        if (type == "coins") {
            const int64_t now = rec["balance"];
            // The record carries the new balance and not the gain, so the gain is the difference:
            // 2000 followed by 2060 adds 60.
            earned += now - balance;
            balance = now;
        }
        if (type == "coins_spent") {
            spent += rec["spent"].get<int64_t>();
            // Checked against the balance before the purchase: with 2300 coins, a price of 2250
            // must leave 50.
            EXPECT_EQ(rec["balance"].get<int64_t>(), balance - rec["spent"].get<int64_t>())
                << "spending takes exactly the price";
            balance = rec["balance"];
        }
        // A later record replaces an earlier one of the same kind, which leaves the skin worn
        // last, the one the settings should name.
        if (type == "skin_worn") worn[rec["kind"]] = rec["tag"];
        if (type == "skin_unlocked")
            unlockedKeys.insert(
                std::string(rec["kind"] == "SkirtColor" ? "SkirtColor_" : "CharacterDesign_") +
                rec["tag"].get<std::string>());
        if (type == "present_taken") {
            ++presents;
            lastPresentLevel = rec["level"];
        }
        if (type == "store_unlock") {
            ++unlocks;
            // The starting 2000 coins fall 250 short of this price, so the bot has to earn some
            // before its first unlock.
            EXPECT_EQ(rec["spent"], 2250);
        }
    }
    EXPECT_EQ(levels, 15);
    for (const char* s :
         {"PreGameCanvas", "InGameCanvas", "EndGameCanvas", "StoreCanvasControl", "PresentCanvas"})
        EXPECT_TRUE(screens.count(s)) << s << " was never shown";
    EXPECT_GT(earned, 0);
    EXPECT_GE(unlocks, 1) << "the bot buys a skin when it can afford one";
    EXPECT_EQ(spent, 2250 * int64_t(unlocks));
    EXPECT_GE(presents, 1);
    // The set drops repeated keys, so a skin handed out twice makes it smaller than the sum of
    // presents and unlocks.
    EXPECT_EQ(unlockedKeys.size(), size_t(presents + unlocks)) << "each unlock is a new skin";
    EXPECT_FALSE(worn.empty());

    ASSERT_TRUE(Engine::Settings::Open(dir + "/data/settings.db"));
    EXPECT_EQ(Engine::Settings::GetInt("Coins"), balance);
    for (const auto& key : unlockedKeys) EXPECT_EQ(Engine::Settings::GetInt(key), 1) << key;
    for (const char* kind : {"SkirtColor", "CharacterDesign"}) {
        // A kind that was never worn has no tag to compare, and worn[kind] would add an empty one.
        if (!worn.count(kind)) continue;
        EXPECT_EQ(Engine::Settings::GetString(std::string("Selected") + kind), worn[kind]) << kind;
    }
    // The default of -1 equals the starting value above, so the two also agree when no present was
    // taken.
    EXPECT_EQ(Engine::Settings::GetInt("LastPresentLevel", -1), lastPresentLevel);
    Engine::Settings::Close();
}

}  // namespace

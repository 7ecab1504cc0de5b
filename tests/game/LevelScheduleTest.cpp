#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/io/Settings.h"
#include "game/GameManager.h"

namespace {
using Engine::Settings;
using Game::GameManager;
using Game::LevelDetails;

std::string Letters(const std::vector<LevelDetails>& d) {
    std::string s;
    for (auto x : d) s += "NPSBT"[int(x)];
    return s;
}

struct ScheduleCase {
    const char* name;
    int spicy, cool, lastPresent;
    int64_t start, end;
    const char* expected;  // N normal, P present, S special present, B bonus, T tutorial
};

class LevelSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(LevelSchedule, SlotsFollowTheFixedPattern) {
    const auto& c = GetParam();
    EXPECT_EQ(Letters(GameManager::GetLevelDetailsForLevel(c.start, c.end, c.spicy, c.cool,
                                                           c.lastPresent)),
              c.expected);
}

const ScheduleCase kSchedule[] = {
    // Enough skins: tutorial, presents at 3, 15, 25, special presents at 10, 20; bonus every 6th.
    {"plenty", 9, 9, -1, 0, 30, "TNNPNNBNNNSNBNNPNNBNSNNNBPNNNNB"},
    // The same slots seen from the middle: the counters before the start are worked out.
    {"window", 9, 9, -1, 10, 16, "SNBNNPN"},
    // No Spicy skin: the special slots fall back to a present while Cool skins remain.
    {"no spicy", 0, 9, -1, 0, 20, "TNNPNNBNNNPNBNNPNNBNP"},
    // One Cool skin: only slot 3 has a present; special presents are unaffected.
    {"one cool", 9, 1, -1, 0, 20, "TNNPNNBNNNSNBNNNNNBNS"},
    // Nothing locked: no presents at all.
    {"none", 0, 0, -1, 0, 20, "TNNNNNBNNNNNBNNNNNBNN"},
    // A present taken at this Level (then failed and retried): none is offered again there.
    {"taken", 9, 9, 3, 3, 3, "N"},
    {"taken earlier", 9, 9, 2, 3, 3, "P"},
    // Slots before the start use up no presents, so a window still sees its own.
    {"late window", 9, 1, -1, 14, 16, "NPN"},
    {"empty", 9, 9, -1, 5, 4, ""},
    {"negative", 9, 9, -1, -3, -1, ""},
    // A huge stored level answers at once.
    {"far", 9, 9, -1, 600000, 600006, "BNNNNPB"},
};

INSTANTIATE_TEST_SUITE_P(Table, LevelSchedule, ::testing::ValuesIn(kSchedule),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A window that starts late skips the walk over the slots before it; without presents in
// play (which only the walk uses up) it must agree slot by slot with the walk from slot 0.
TEST(LevelScheduleWindow, AgreesWithTheWalkFromTheStart) {
    const auto full = GameManager::GetLevelDetailsForLevel(0, 200, 0, 0, -1);
    for (int64_t start = 0; start <= 200; ++start) {
        SCOPED_TRACE(start);
        const auto one = GameManager::GetLevelDetailsForLevel(start, start, 0, 0, -1);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0], full[size_t(start)]);
    }
}

using Counters = BillowTest::GameFixture;

// Every seventh win moves to the next world; the counter wraps to 0.
TEST_F(Counters, WorldCountWrapsAtSeven) {
    const struct {
        int set, count, world;
    } steps[] = {{1, 1, 0}, {6, 6, 0}, {7, 0, 1}, {3, 3, 1}, {7, 0, 2}, {12, 0, 3}};
    for (auto s : steps) {
        SCOPED_TRACE(s.set);
        GameManager::SetWorldColorCount(s.set);
        EXPECT_EQ(GameManager::WorldColorCount(), s.count);
        EXPECT_EQ(GameManager::WorldColorsOn(), s.world);
    }
}

// A hand-edited store: out-of-range counters are read in range and the others are kept.
TEST_F(Counters, DamagedCountersAreReadInRange) {
    Settings::SetInt("Level", -5);
    Settings::SetInt("BonusLevel", 2000000000);
    Settings::SetInt("WorldColorOn", -1);
    Settings::SetInt("WorldColorCount", 99);
    Settings::SetInt("Coins", 1234);
    EXPECT_EQ(GameManager::Level(), 0);
    EXPECT_EQ(GameManager::BonusLevel(), 1000000);
    EXPECT_EQ(GameManager::WorldColorsOn(), 0);
    EXPECT_EQ(GameManager::WorldColorCount(), 6);
    EXPECT_EQ(Settings::GetInt("Coins"), 1234);
    // The schedule at the clamped slot still answers.
    EXPECT_EQ(GameManager::GetLevelDetailsForLevel(GameManager::Level() + GameManager::BonusLevel(),
                                                   GameManager::Level() + GameManager::BonusLevel())
                  .size(),
              1u);
}

}  // namespace

// A person-like session (the bot in a window, recorded with --record: the privacy notice
// accepted, every level steered by dragging, result screens and advert close buttons tapped)
// replayed with --script and the same seed reaches the same levels, coins and skins. What it
// must reach was taken from the recorded session itself (recordings/session.expect.json);
// tools/record-session.sh makes both files again when the content changes.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/GameRun.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

const std::string kRecordings = BILLOW_SOURCE_DIR "/tests/scenario/recordings";
// The stored progress compared (tools/record-session.sh keeps the same), with every skin's
// ownership ("SkirtColor_…", "CharacterDesign_…").
const std::set<std::string> kProgress = {"Level",
                                         "BonusLevel",
                                         "Coins",
                                         "LastPresentLevel",
                                         "SelectedSkirtColor",
                                         "SelectedCharacterDesign"};

TEST(ReplayScenario, ARecordedSessionReachesTheSameLevelsCoinsAndSkins) {
    std::ifstream in(kRecordings + "/session.expect.json");
    ASSERT_TRUE(in) << "no recordings/session.expect.json";
    const json expect = json::parse(in);
    const std::string dir = BillowTest::MakeTempDir("billow-replay-");
    std::vector<std::string> args = {"--headless", "--speed", "max", "--seed",
                                     std::to_string(expect["seed"].get<uint64_t>()), "--levels",
                                     std::to_string(expect["levels"].get<int>()),
                                     // A replay that no longer matches the content ends
                                     // soon after the recorded session did.
                                     "--frames", std::to_string(expect["frames"].get<int>() + 600),
                                     "--script", kRecordings + "/session.json", "--data-dir",
                                     dir + "/data", "--event-log", dir + "/events.jsonl"};
    for (const auto& a : expect["replay_args"]) args.push_back(a);
    auto r = BillowTest::RunProcess(BILLOW_EXE, args, 240);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const char* stale =
        "; if the content or the screens changed, record the session again with "
        "tools/record-session.sh";
    json ends = json::array();
    for (const auto& e :
         BillowTest::RecordsOfType(BillowTest::ReadEventLog(dir + "/events.jsonl"), "level_end"))
        ends.push_back(
            {{"template", e["template"]}, {"result", e["result"]}, {"coins", e["coins"]}});
    EXPECT_EQ(ends, expect["level_ends"]) << stale;

    const auto stored = BillowTest::ReadStoredSettings(dir + "/data");
    ASSERT_TRUE(stored.opened);
    json kept = json::object();
    for (const auto& [key, value] : stored.values)
        if (kProgress.count(key) || key.starts_with("SkirtColor_") ||
            key.starts_with("CharacterDesign_"))
            kept[key] = value;
    EXPECT_EQ(kept, expect["stored"]) << stale;
}

}  // namespace

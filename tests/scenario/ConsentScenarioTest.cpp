// Consent in whole runs: a new player's first run shows the privacy popup and stores the answer,
// the next run asks nothing; headless runs accept with --accept-privacy and wait at the loading
// screen without it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Process.h"

namespace {

// An empty DISPLAY counts as no display, the same as an unset one.
bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

// One finished run: the process's exit code and output, and its event log's records in the order
// they were written.
struct GameRun {
    BillowTest::ProcessResult result;
    std::vector<nlohmann::json> events;
    // Records of `type` whose fields include every one of `fields`.
    size_t Count(const std::string& type,
                 const nlohmann::json& fields = nlohmann::json::object()) const {
        size_t n = 0;
        for (const auto& e : events) {
            if (e.value("type", "") != type) continue;
            bool all = true;
            // The contains check must come first: e is const, and operator[] on a const json
            // object may not be given a missing key. With no fields the loop does nothing, so the
            // type alone decides.
            for (const auto& [k, v] : fields.items()) all = all && e.contains(k) && e[k] == v;
            n += all;
        }
        return n;
    }
};

// Runs given the same dir share its data folder, so a later run finds what an earlier one stored;
// name keeps their event logs apart.
GameRun RunGame(const std::string& dir, const std::string& name, std::vector<std::string> args) {
    std::string log = dir + "/" + name + ".jsonl";
    args.insert(args.end(), {"--frames", "150", "--speed", "max", "--data-dir", dir + "/data",
                             "--event-log", log});
    GameRun run{BillowTest::RunProcess(BILLOW_EXE, args), {}};
    for (const auto& line : BillowTest::ReadLines(log)) {
        // With exceptions off, a malformed line parses to a discarded value, which is no object,
        // so it is skipped instead of ending the test. Count relies on this, as value() throws on
        // anything but an object.
        auto record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_object()) run.events.push_back(std::move(record));
    }
    return run;
}

const nlohmann::json kPolicyGranted = {{"kind", "PrivacyPolicy"}, {"status", "Granted"}};

TEST(ConsentScenario, NewPlayerAcceptsThePopupInTheWindowAndIsNotAskedAgain) {
    if (!HasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run, as scripts/test.sh does)";
    std::string dir = BillowTest::MakeTempDir("billow-consent-");
    // The accept button of the 540 × 960 window: the panel's centre, 470 canvas units down at
    // half scale.
    std::ofstream(dir + "/accept.json") << R"({"events": [{"at": 1.0, "tap": [270, 245]}]})";
    // The script's stream was a temporary, so the file is closed before the game starts. Without
    // --headless or --accept-privacy the answer has to come from the tap: x is 540 / 2 = 270, y is
    // 960 / 2 - 470 / 2 = 245, counted from the bottom.
    GameRun first = RunGame(dir, "first", {"--script", dir + "/accept.json"});
    ASSERT_EQ(first.result.exitCode, 0) << first.result.err;
    // These are counts only; the order of the records is not checked.
    EXPECT_EQ(first.Count("privacy_popup_shown"), 1u);
    EXPECT_EQ(first.Count("privacy_popup_closed", {{"answer", "accepted"}}), 1u);
    EXPECT_EQ(first.Count("consent_answered", kPolicyGranted), 1u);
    EXPECT_EQ(first.Count("consent_stored", kPolicyGranted), 1u);
    EXPECT_EQ(first.Count("consent_announced", kPolicyGranted), 1u);
    EXPECT_EQ(first.Count("consent_saved", {{"success", true}}), 1u);
    EXPECT_EQ(first.Count("scene_loaded", {{"scene", "UI"}}), 1u) << "the loading screen let go";

    // Same dir, so same stored data. No flag accepts here, so the zero counts below rest on the
    // first run's answer.
    GameRun second = RunGame(dir, "second", {"--headless"});
    ASSERT_EQ(second.result.exitCode, 0) << second.result.err;
    EXPECT_EQ(second.Count("consent_asked"), 0u);
    EXPECT_EQ(second.Count("privacy_popup_shown"), 0u);
    EXPECT_EQ(second.Count("privacy_popup_waiting"), 0u);
}

TEST(ConsentScenario, HeadlessRunAcceptsWithTheFlagAndWaitsSayingSoOnceWithout) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool accepted;
    };
    for (const Case& c : {Case{"accept", {"--headless", "--accept-privacy"}, true},
                          Case{"no flag", {"--headless"}, false}}) {
        SCOPED_TRACE(c.name);
        // A new folder for each case: with a shared one, the answer stored by the first case would
        // reach the one without the flag.
        std::string dir = BillowTest::MakeTempDir("billow-consent-");
        GameRun run = RunGame(dir, "run", c.args);
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        EXPECT_EQ(run.Count("privacy_popup_shown"), 1u);
        EXPECT_EQ(run.Count("privacy_popup_closed", {{"answer", "accepted"}}),
                  c.accepted ? 1u : 0u);
        EXPECT_EQ(run.Count("consent_stored", kPolicyGranted), c.accepted ? 1u : 0u);
        EXPECT_EQ(run.Count("privacy_popup_waiting"), c.accepted ? 0u : 1u);
        // The loading screen lets the game's screens in only once the policy is accepted.
        EXPECT_EQ(run.Count("scene_loaded", {{"scene", "UI"}}), c.accepted ? 1u : 0u);
        // The hint may be on either output stream. Comparing with !c.accepted checks both ways: it
        // must appear without the flag and be absent with it.
        EXPECT_EQ(run.result.err.find("Pass --accept-privacy") != std::string::npos ||
                      run.result.out.find("Pass --accept-privacy") != std::string::npos,
                  !c.accepted);
    }
}

}  // namespace

// Thirty levels played by the bot against the backend on loopback, with the advert simulators
// at their defaults, filling nothing, and failing every show: interstitials come at the level
// changes the pacing names (each decision in the event log with its reason), the game never
// waits long for an advert, the banner is down during every full-screen advert and back after
// it, every rewarded video ends once with the time scale back at 1, and the analytics events
// reach the collector in the order they were sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

struct SimulatorCase {
    const char* name;
    const char* adSim;  // "" for the defaults
    // How a network interstitial ends: "closed", "failed", or "" when none is ever chosen.
    const char* networkEnd;
};

const SimulatorCase kSimulators[] = {
    {"Defaults", "", "closed"},
    {"NoFill", "fill=0", ""},
    {"EveryShowFails", "show_fail=1", "failed"},
};

class AdvertPacingScenario : public ::testing::TestWithParam<SimulatorCase> {};

TEST_P(AdvertPacingScenario, ThirtyLevels) {
    const SimulatorCase& c = GetParam();
    BillowTest::BackendFixture backend;
    backend.SetRemoteConfig({{"ads_mediation", "MP"},
                             {"interstitial_display_type", "interval"},
                             {"interstitial_interval", "2"},
                             {"reset_interstitial_interval", "true"},
                             {"banners_active", "true"},
                             {"BannerRefreshTime", "20"},
                             {"XpigBannerInterval", "2"},
                             {"XpigInterstitialInterval", "3"}});
    const std::string dir = backend.folder() + "/game";
    const std::string log = dir + "/events.jsonl";
    std::vector<std::string> args = {
        "--headless", "--autoplay",  "--speed",     "max",       "--levels",
        "30",         "--seed",      "3",           "--backend", backend.url(),
        "--data-dir", dir + "/data", "--event-log", log};
    if (*c.adSim) args.insert(args.end(), {"--ad-sim", c.adSim});
    auto r = BillowTest::RunProcess(BILLOW_EXE, args, 240);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    std::vector<json> records;
    for (auto& line : BillowTest::ReadLines(log)) records.push_back(json::parse(line));

    int levels = 0, triggers = 0, shown = 0, networkShown = 0, sinceReset = 0;
    double openSince = -1;  // game time of the interstitial waiting for its end
    bool waitingForReload = false;
    bool fullscreen = false, bannerWanted = false;
    bool bannerBackDue = false;
    int rewardedOpen = 0, rewardedPlays = 0, rewardedOutcomes = 0, paid = 0,
        rewardedPaidOutcomes = 0;
    std::vector<std::string> sentNames;
    std::string lastSource;
    for (const json& rec : records) {
        const std::string type = rec["type"];
        const double t = rec["t"];
        if (type == "level_end") ++levels;
        // A rewarded video that played to its end (paid or failed) starts the countdown again.
        if (type == "rewarded_outcome" && rec["expected"] == true && rec["outcome"] != "closed")
            sinceReset = 0;
        if (type == "interstitial_decision") {
            ++triggers;
            ++sinceReset;
            SCOPED_TRACE("trigger " + std::to_string(triggers));
            const std::string reason = rec["reason"];
            // Every second level change offers one: the first of each pair counts down.
            if (sinceReset % 2 == 1) {
                EXPECT_EQ(reason, "interval_countdown");
            } else {
                EXPECT_TRUE(reason == "shown" || reason == "not_ready") << reason;
            }
            if (rec["shown"] == true) {
                ++shown;
                openSince = t;
            }
            waitingForReload = true;
        }
        if (type == "interstitial_choice") lastSource = rec["source"];
        if (type == "interstitial_choice" && rec["source"] == "network") ++networkShown;
        if (type == "interstitial_end" && rec["expected"] == true) {
            if (lastSource == "network") {
                EXPECT_EQ(rec["how"], c.networkEnd) << "at t=" << t;
            }
            lastSource.clear();
            EXPECT_GE(openSince, 0) << "an end without a show";
            EXPECT_NE(rec["how"], "timed_out") << "every interstitial reported its end";
            openSince = -1;
        }
        if (type == "reload" && waitingForReload) {
            EXPECT_LT(openSince, 0) << "the level reloaded while its interstitial was still open";
            waitingForReload = false;
        }
        // The game never waits long for an advert: a shown interstitial ends well within the
        // game's own limit.
        if (openSince >= 0) {
            EXPECT_LT(t - openSince, 20.0) << type;
        }
        if (type == "banner_mechanism") {
            const std::string action = rec["action"];
            if (action == "fullscreen") fullscreen = true;
            if (action == "fullscreen_over") {
                fullscreen = false;
                bannerBackDue = rec["wanted"] == true;
            } else if (action == "show") {
                EXPECT_FALSE(fullscreen) << "a banner over a full-screen advert at t=" << t;
                bannerBackDue = false;
            } else if (bannerBackDue) {
                ADD_FAILURE() << "the banner did not come back after the advert at t=" << t;
                bannerBackDue = false;
            }
            bannerWanted = rec["wanted"];
            if (fullscreen && action != "fullscreen") {
                EXPECT_FALSE(rec["onScreen"].get<bool>()) << "the banner is down during the advert";
            }
        }
        if (type == "rewarded_play") {
            ++rewardedPlays;
            ++rewardedOpen;
        }
        if (type == "rewarded_outcome" && rec["expected"] == true) {
            ++rewardedOutcomes;
            --rewardedOpen;
            if (rec["outcome"] == "rewarded") ++rewardedPaidOutcomes;
        }
        if (type == "rewarded_button" && rec["event"] == "paid") ++paid;
        if (type == "time_scale") {
            EXPECT_EQ(rec["value"], 1.0);
        }
        if (type == "analytics_event") sentNames.push_back(rec["name"]);
    }
    EXPECT_EQ(levels, 30);
    // One decision per level change (the run may end before the last level is left).
    EXPECT_GE(triggers, levels - 1);
    EXPECT_LE(triggers, levels);
    EXPECT_GE(shown, 1);
    EXPECT_LT(openSince, 0) << "an interstitial left open at the end";
    EXPECT_TRUE(bannerWanted) << "the game still wants its banner";
    if (!*c.networkEnd) {
        EXPECT_EQ(networkShown, 0);
    } else {
        EXPECT_GT(networkShown, 0);
    }
    // Each video played ends once, and pays at most once.
    EXPECT_EQ(rewardedOpen, 0);
    EXPECT_EQ(rewardedPlays, rewardedOutcomes);
    EXPECT_LE(paid, rewardedPaidOutcomes);

    // What reached the collector came in the order it was sent (the uploader may still hold
    // the last batch at quit).
    auto collected = backend.AnalyticsEvents();
    ASSERT_FALSE(collected.empty());
    ASSERT_LE(collected.size(), sentNames.size());
    for (size_t i = 0; i < collected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(collected[i]["name"], sentNames[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Simulators, AdvertPacingScenario, ::testing::ValuesIn(kSimulators),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

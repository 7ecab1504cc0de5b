// The subsystems meeting as the game's design tells it, read from the event log of real
// headless runs against the backend on loopback: start-up (services in dependency order,
// consent asked, the remote configuration or its grace, the loading screen closing, the
// advert adapter after attribution), a level (schedule, world colours, presents and the
// special level, states, coins, finale, reload) and an advert (pacing, network and own
// interstitials with the banner down around them, rewarded videos at time scale 0 paying on
// the main thread, impressions queued and delivered once, advert events tracked).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/GameRun.h"
#include "support/Process.h"

namespace {
using BillowTest::RecordsOfType;
using nlohmann::json;

// Index of the first record of `type` (matching `pred`) at or after `from`; -1 when none.
long Find(const std::vector<json>& log, const std::string& type,
          const std::function<bool(const json&)>& pred = nullptr, long from = 0) {
    for (long i = std::max(0L, from); i < long(log.size()); ++i)
        if (log[size_t(i)]["type"] == type && (!pred || pred(log[size_t(i)]))) return i;
    return -1;
}

bool Logged(const json& r, const std::string& text) {
    return r["type"] == "log" && r["message"].get<std::string>().find(text) != std::string::npos;
}

struct GameRun {
    std::unique_ptr<BillowTest::BackendFixture> backend;
    std::vector<json> log;
    BillowTest::StoredSettingsFile stored;
    std::string err;
};

GameRun Play(std::vector<std::string> extra, const std::vector<std::string>& faults = {}) {
    GameRun run;
    BillowTest::BackendFixture::Options o;
    o.faults = faults;
    run.backend = std::make_unique<BillowTest::BackendFixture>(o);
    run.backend->SetRemoteConfig(BillowTest::BackendFixture::FrequentAdverts());
    const std::string dir = run.backend->folder() + "/game";
    std::vector<std::string> args = {"--headless",  "--backend",   run.backend->url(),
                                     "--seed",      "4",           "--data-dir",
                                     dir + "/data", "--event-log", dir + "/events.jsonl"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = BillowTest::RunProcess(BILLOW_EXE, args, 240);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    run.err = r.err;
    run.log = BillowTest::ReadEventLog(dir + "/events.jsonl");
    run.stored = BillowTest::ReadStoredSettings(dir + "/data");
    return run;
}

// --- start-up -------------------------------------------------------------------------------

TEST(WholeGameScenario, StartUpInTheOrderTheServicesNeed) {
    GameRun run = Play({"--autoplay", "--speed", "max", "--levels", "1"});
    const auto& log = run.log;
    // The framework's services, each after what it needs: the cross promotion after consent
    // and assets; all before the start-up scene.
    std::vector<std::string> services;
    for (const json& r : log)
        if (Logged(r, "Will initialize service"))
            services.push_back(r["message"].get<std::string>().substr(
                r["message"].get<std::string>().find(": ") + 2));
    auto at = [&](const std::string& s) {
        return std::find(services.begin(), services.end(), s) - services.begin();
    };
    for (const char* s :
         {"Talvane.EngineLoopHostService", "Talvane.ActivityService", "Talvane.Input.InputService",
          "Talvane.FilteredLoggerConfigurator.LoggerConfiguratorService",
          "Talvane.Privacy.ConsentService", "Talvane.Assets.AssetsService",
          "Talvane.CrossPromo.CrossPromoService"})
        EXPECT_LT(at(s), long(services.size())) << s << " was not started";
    EXPECT_LT(at("Talvane.Privacy.ConsentService"), at("Talvane.CrossPromo.CrossPromoService"));
    EXPECT_LT(at("Talvane.Assets.AssetsService"), at("Talvane.CrossPromo.CrossPromoService"));

    const long startup = Find(log, "scene_loaded", [](auto& r) { return r["scene"] == "Startup"; });
    const long sdk = Find(log, "sdk_start");
    const long asked = Find(log, "consent_asked");
    const long granted = Find(log, "consent_answered", [](auto& r) {
        return r["kind"] == "PrivacyPolicy" && r["status"] == "Granted";
    });
    const long analytics =
        Find(log, "consent_answered", [](auto& r) { return r["kind"] == "Analytics"; });
    const long attribution =
        Find(log, "sdk_provider_start", [](auto& r) { return r["provider"] == "attribution"; });
    const long remote =
        Find(log, "sdk_provider_start", [](auto& r) { return r["provider"] == "remote_config"; });
    const long fetched = Find(log, "remote_config_fetch");
    const long ui = Find(log, "scene_loaded", [](auto& r) { return r["scene"] == "UI"; });
    const long loaded = Find(log, "load_complete");
    const long conversion = Find(log, "attribution_conversion_data");
    const long adapter =
        Find(log, "sdk_provider_start", [](auto& r) { return r["provider"] == "ads"; });
    const long firstAd = Find(log, "ad_request");
    for (long i : {startup, sdk, asked, granted, analytics, attribution, remote, fetched, ui,
                   loaded, conversion, adapter, firstAd})
        ASSERT_GE(i, 0) << "a step of start-up is missing";
    // The facade starts in the start-up scene and asks for the missing consents.
    EXPECT_LT(startup, sdk);
    EXPECT_LT(sdk, asked);
    EXPECT_NE(log[size_t(asked)]["kind"].get<std::string>().find("PrivacyPolicy"),
              std::string::npos);
    // Attribution and remote configuration once the analytics consent is answered.
    EXPECT_LT(analytics, attribution);
    EXPECT_LT(analytics, remote);
    EXPECT_LT(remote, fetched);
    // The screens come once the privacy policy is granted and the configuration is there; the
    // loading bar closes after them.
    EXPECT_LT(granted, ui);
    EXPECT_LE(fetched, ui);
    EXPECT_LT(ui, loaded);
    EXPECT_GE(log[size_t(loaded)]["progress"].get<double>(), 1.0);
    // The advert adapter only once attribution has its conversion data.
    EXPECT_LT(conversion, adapter);
    EXPECT_EQ(log[size_t(adapter)]["adapter"], "MoPubProvider");
    EXPECT_LT(adapter, firstAd);
}

// On a phone the loading screen gives the remote configuration four seconds: it closes in the
// frame after the configuration came, or once the four seconds of game time are over. (A late
// server needs a real clock: on a simulated one every answer comes in the next frame.)
struct GraceCase {
    const char* name;
    std::vector<std::string> args, faults;
    bool configFirst;
};

class RemoteConfigurationGrace : public ::testing::TestWithParam<GraceCase> {};

TEST_P(RemoteConfigurationGrace, TheLoadingScreenWaitsForTheConfigurationAtMostItsGrace) {
    const GraceCase& c = GetParam();
    std::vector<std::string> args = {"--accept-privacy", "--emulate-mobile", "--frames", "330"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    GameRun run = Play(args, c.faults);
    const auto& log = run.log;
    const long loaded = Find(log, "load_complete");
    ASSERT_GE(loaded, 0) << "the loading screen never closed";
    const long fetched = Find(log, "remote_config_fetch");
    if (c.configFirst) {
        ASSERT_GE(fetched, 0);
        ASSERT_LT(fetched, loaded);
        EXPECT_LE(log[size_t(loaded)]["frame"].get<int64_t>() -
                      log[size_t(fetched)]["frame"].get<int64_t>(),
                  2)
            << "the loading screen waited on after the configuration came";
    } else {
        EXPECT_GE(log[size_t(loaded)]["t"].get<double>(), 4.0);
        EXPECT_TRUE(fetched < 0 || fetched > loaded) << "the configuration came in time after all";
    }
    EXPECT_GE(Find(log, "level_spawned", nullptr, loaded), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RemoteConfigurationGrace,
    ::testing::Values(GraceCase{"Prompt", {"--speed", "max"}, {}, true},
                      GraceCase{"EightSecondsLate", {}, {"remote-config:latency_ms=8000"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a level and an advert: one run of ten levels -----------------------------------------

class WholeGameTenLevels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new GameRun(Play({"--autoplay", "--speed", "max", "--levels", "10"}));
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static GameRun* run_;
};
GameRun* WholeGameTenLevels::run_ = nullptr;

TEST_F(WholeGameTenLevels, ALevelFromItsSpawnToTheReload) {
    const auto& log = run_->log;
    // The schedule: the tutorial, normal levels, a present in slot 3, a bonus level in slot 6.
    std::vector<std::string> kinds;
    std::set<std::string> worlds;
    for (const json& r : RecordsOfType(log, "level_spawned")) {
        kinds.push_back(r["kind"]);
        worlds.insert(r["world"].get<std::string>());
    }
    ASSERT_EQ(kinds.size(), 10u);
    EXPECT_EQ(kinds[0], "Tutorial");
    EXPECT_EQ(kinds[3], "Present");
    EXPECT_EQ(kinds[6], "BonusLevel");
    EXPECT_GT(worlds.size(), 1u) << "the world's colours never changed";

    // Every level: spawned, started by a tap, the finish line, the hoops, the multiplier on the
    // level's coins, EndGame, the payout, the reload of the start-up scene.
    long at = 0;
    for (int level = 0; level < 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const long spawned = Find(log, "level_spawned", nullptr, at);
        const long started = Find(
            log, "game_state", [](auto& r) { return r["state"] == "InGame"; }, spawned);
        const long finish = Find(log, "finish_line", nullptr, started);
        const long hoop = Find(log, "hoop", nullptr, finish);
        const long locked = Find(log, "hoop_locked", nullptr, finish);
        const long ended = Find(
            log, "game_state", [](auto& r) { return r["state"] == "EndGame"; }, started);
        const long result = Find(log, "level_end", nullptr, started);
        ASSERT_TRUE(spawned >= 0 && started > spawned && finish > started && hoop > finish &&
                    locked > hoop && ended > locked && result >= ended)
            << spawned << " " << started << " " << finish << " " << hoop << " " << locked << " "
            << ended << " " << result;
        EXPECT_EQ(log[size_t(result)]["result"], "win");
        EXPECT_EQ(log[size_t(result)]["coins"], log[size_t(locked)]["coins"]);
        if (level < 9) {
            const long payout = Find(log, "win_payout", nullptr, result);
            const long reload = Find(log, "reload", nullptr, result);
            const long startup = Find(
                log, "scene_loaded", [](auto& r) { return r["scene"] == "Startup"; }, reload);
            const long next = Find(log, "level_spawned", nullptr, result);
            ASSERT_TRUE(payout > result && reload > payout && startup > reload && next > startup);
            at = next;
        }
    }
    // The present of slot 3 is offered and its skin owned and stored.
    const auto taken = RecordsOfType(log, "present_taken");
    ASSERT_FALSE(taken.empty());
    const std::string key =
        taken[0]["kind"].get<std::string>() + "_" + taken[0]["tag"].get<std::string>();
    EXPECT_EQ(run_->stored.Int(key), 1) << key;
    EXPECT_FALSE(RecordsOfType(log, "special_offer").empty())
        << "the special level was never offered";
    // Coins: what the stored settings hold is the balance the last change announced.
    const auto coins = RecordsOfType(log, "coins");
    ASSERT_FALSE(coins.empty());
    EXPECT_EQ(run_->stored.Int("Coins"), coins.back()["balance"]);
    EXPECT_EQ(run_->stored.Int("Coins"), RecordsOfType(log, "stored_counters")[0]["Coins"]);
}

TEST_F(WholeGameTenLevels, AnAdvertFromItsPacingToItsImpression) {
    const auto& log = run_->log;
    // Pacing: a shown interstitial keeps the reload until it has ended; the banner mechanism
    // takes the strip down when the advert comes and puts it back when it is over.
    int shown = 0;
    std::set<std::string> sources;
    for (long i = 0; (i = Find(log, "interstitial_decision", nullptr, i)) >= 0; ++i) {
        if (log[size_t(i)]["shown"] != true) continue;
        ++shown;
        long down = i;
        while (down >= 0 && !(log[size_t(down)]["type"] == "banner_mechanism" &&
                              log[size_t(down)]["action"] == "fullscreen"))
            --down;
        const long over = Find(
            log, "banner_mechanism", [](auto& r) { return r["action"] == "fullscreen_over"; }, i);
        const long end = Find(log, "interstitial_end", nullptr, i);
        const long reload = Find(log, "reload", nullptr, i);
        ASSERT_GE(down, 0) << "the banner mechanism did not hear of the advert";
        ASSERT_GT(over, i);
        ASSERT_GT(end, over);
        EXPECT_LT(end, reload) << "the level reloaded under its interstitial";
        for (long k = down + 1; k < over; ++k) {
            if (log[size_t(k)]["type"] == "banner_mechanism") {
                EXPECT_FALSE(log[size_t(k)]["onScreen"].get<bool>()) << "a banner over the advert";
            }
        }
        const long back = Find(
            log, "banner_mechanism", [](auto& r) { return r["action"] == "show"; }, over);
        EXPECT_GT(back, over) << "the banner did not come back";
    }
    for (const json& c : RecordsOfType(log, "interstitial_choice"))
        sources.insert(c["source"].get<std::string>());
    EXPECT_GE(shown, 3);
    EXPECT_TRUE(sources.count("network") && sources.count("own"))
        << "network and own interstitials";

    // Rewarded videos: game time stands still while one plays; the reward is paid in the frame
    // its outcome is handled on the main thread, and the time scale is 1 again.
    const auto plays = RecordsOfType(log, "rewarded_play");
    ASSERT_FALSE(plays.empty()) << "the bot watched no video";
    for (long i = 0; (i = Find(log, "rewarded_play", nullptr, i)) >= 0; ++i) {
        const long outcome = Find(log, "rewarded_outcome", nullptr, i);
        ASSERT_GT(outcome, i);
        const double t = log[size_t(i)]["t"];
        EXPECT_GT(log[size_t(outcome)]["frame"].get<int64_t>(),
                  log[size_t(i)]["frame"].get<int64_t>() + 60);
        for (long k = i; k <= outcome; ++k) EXPECT_EQ(log[size_t(k)]["t"].get<double>(), t);
        const long scale = Find(log, "time_scale", nullptr, outcome);
        ASSERT_GT(scale, outcome);
        EXPECT_EQ(log[size_t(scale)]["value"], 1.0);
        if (log[size_t(outcome)]["outcome"] == "rewarded") {
            const long paid = Find(
                log, "rewarded_button", [](auto& r) { return r["event"] == "paid"; }, outcome);
            ASSERT_GT(paid, outcome);
            EXPECT_EQ(log[size_t(paid)]["frame"], log[size_t(outcome)]["frame"]);
        }
    }

    // Every paid impression is queued, sent, and arrives once.
    const auto queued = RecordsOfType(log, "impression_record");
    const auto delivered = RecordsOfType(log, "impression_delivered");
    ASSERT_FALSE(queued.empty());
    EXPECT_LE(delivered.size(), queued.size());
    EXPECT_GE(delivered.size() + 1, queued.size()) << "at most the last one may wait at quit";
    EXPECT_EQ(run_->backend->Impressions().size(), delivered.size());
    // The facade tracks displays, fills and impressions; the game's own events go to both
    // analytics back ends.
    std::set<std::string> tracked, sdkEvents;
    for (const json& e : RecordsOfType(log, "sdk_analytics_event"))
        tracked.insert(e["name"].get<std::string>());
    for (const json& e : RecordsOfType(log, "analytics_sdk_event"))
        sdkEvents.insert(e["kind"].get<std::string>());
    for (const char* name : {"ad", "ad_fill", "ad_impression"})
        EXPECT_TRUE(tracked.count(name)) << name;
    EXPECT_TRUE(sdkEvents.count("progression"));
}

}  // namespace

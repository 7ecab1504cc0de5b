// The game killed (SIGKILL) at random moments of autoplay runs, all on one data folder, with
// the backend on loopback so impressions, analytics and the remote configuration are in flight
// when the kill comes (half the impression deliveries fail, so records wait in the queue). After
// every kill the folder must be as sound as a clean exit leaves it:
//
// - the next start is clean: no error line in any run's output;
// - the stored settings pass SQLite's integrity check;
// - the impression queue (JSON arrays in the stored settings) and the analytics queue (a file
//   of JSON lines) parse as the game wrote them;
// - "Level", "Coins" and the owned skins never fall behind the last finished level.
//
// A level is finished when its `level_end` record is in the log whole. The game writes that
// record after the level's counters and coins are stored (each store is a committed
// transaction of its own) and puts into it what the store then held (`stored`); a kill between
// the store and the record leaves the level unfinished, so the stored values may be ahead of
// the last finished level but never behind it. The skins owned at a finished level are those
// whose `setting` record (written once the store committed) came before its `level_end`.
// Coins may fall by what the player spent since: every `coins_spent` record after the
// finished level, and one unlock's price for each owned skin no log recorded (the kill came
// between an unlock, paid and owned in one transaction, and its records).
//
// Each kill comes once the run's event log has grown to a drawn size, and a drawn delay after
// that. One run in ten is a short one (`--levels 1` or 2): half of those are killed a drawn
// moment into their quit, the others may finish by themselves and must then exit with 0; a
// last run after the kills is never killed and must play its level and exit with 0.
//
// The draws are seeded: BILLOW_KILL_SEED (default 18) repeats a series, BILLOW_KILLS sets its
// length (default 500). It stops at the first failing run unless BILLOW_KILL_KEEP_GOING=1;
// BILLOW_KILL_KEEP=DIR keeps, for each failing run, the data folder it started from, its
// event log and its output.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/GameRun.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

// The price of one store unlock (the store's random unlock).
constexpr int kUnlockPrice = 2250;

long EnvOr(const char* name, long otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : otherwise;
}

long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Whether the last few kilobytes of `path` hold `text`.
bool TailHas(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0) return false;
    in.seekg(std::max<std::streamoff>(0, size - 4096));
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return tail.find(text) != std::string::npos;
}

bool IsSkinKey(const std::string& key) {
    return key.rfind("SkirtColor_", 0) == 0 || key.rfind("CharacterDesign_", 0) == 0;
}

// Where in the run the kill landed, read from the last records before it.
std::string MomentOf(const std::vector<json>& log, bool finished) {
    if (finished) return "finished";
    bool loaded = false, quitting = false, advert = false, store = false, present = false;
    for (const json& r : log) {
        const std::string type = r.value("type", "");
        if (type == "load_complete") loaded = true;
        if (type == "app_quit") quitting = true;
        if (type == "ad_show") advert = true;
        if (type == "ad_closed" || type == "ad_failed_to_show") advert = false;
        if (type == "game_state") store = r["state"] == "Store";
        if (type == "present_offer") present = true;
        if (type == "present_taken" || type == "present_declined") present = false;
    }
    if (quitting) return "quit";
    if (!loaded) return "start-up";
    if (advert) return "advert";
    if (store) return "store";
    if (present) return "present";
    return "level";
}

// Lines of a run's output at error level.
std::vector<std::string> ErrorLines(const std::string& errFile) {
    std::vector<std::string> out;
    std::ifstream in(errFile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[error]", 0) == 0) out.push_back(line);
    return out;
}

int FailuresSoFar() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

// What the last finished level left, and what was spent since.
struct Finished {
    int level = 0;
    int coins = 0;
    int spentSince = 0;
    std::set<std::string> skins;
};

TEST(KillRuns, KilledAtRandomMomentsTheGameStartsCleanAndKeepsWhatItFinished) {
    const long kills = EnvOr("BILLOW_KILLS", 500);
    const auto seed = uint32_t(EnvOr("BILLOW_KILL_SEED", 18));
    std::mt19937 random(seed);
    // Sizes of the event log at the kill: a level logs about 60 kB and start-up about 10 kB,
    // so this reaches through start-up, two or three levels and the adverts between them.
    std::uniform_int_distribution<long> logBytes(0, 160'000);
    std::uniform_int_distribution<int> delayMs(0, 250);
    std::uniform_int_distribution<int> shortRun(0, 9);      // 0: a short run that may finish
    std::uniform_int_distribution<int> quitDelayMs(0, 80);  // a quit takes some 60 ms
    std::uniform_int_distribution<int> gameSeed(1, 1'000'000);

    // Half the impression deliveries fail, so records wait in the queue when the kills come.
    BillowTest::BackendFixture::Options backendOptions;
    backendOptions.faults = {"impressions:status=503,rate=0.5,seed=" + std::to_string(seed)};
    BillowTest::BackendFixture backend(backendOptions);
    backend.SetRemoteConfig(BillowTest::BackendFixture::FrequentAdverts());
    const std::string dir = backend.folder() + "/game";
    const std::string data = dir + "/data", logFile = dir + "/events.jsonl",
                      errFile = dir + "/stderr.txt", before = dir + "/before";
    std::filesystem::create_directories(dir);

    Finished finished;
    int lastStoredLevel = 0;
    // Owned skins a log recorded or a check found stored.
    std::set<std::string> knownSkins;
    std::map<std::string, int> moments;
    long cycles = 0, killed = 0, ranOut = 0;
    size_t regressions = 0, integrityFailures = 0, queueFailures = 0, errorLines = 0;
    // How much the queue checks had to read: stored impression arrays, analytics lines.
    size_t impressionQueuesSeen = 0, analyticsLinesSeen = 0;
    const auto start = std::chrono::steady_clock::now();

    // After the kills one more run, never killed, must play a level and exit by itself.
    for (long cycle = 0; cycle <= kills; ++cycle) {
        const bool lastRun = cycle == kills;
        const bool isShort = shortRun(random) == 0 || lastRun;
        const int levels = lastRun ? 1 : isShort ? 1 + cycle % 2 : 1000;
        const long killAt = logBytes(random);
        const int delay = delayMs(random);
        const int runSeed = gameSeed(random);
        // Half the short runs are killed as they quit.
        const bool inQuit = isShort && !lastRun && killAt % 2 == 0;
        const int quitDelay = quitDelayMs(random);
        const std::string where =
            "cycle " + std::to_string(cycle) + " (seed " + std::to_string(seed) + ", log at " +
            std::to_string(killAt) + " bytes + " + std::to_string(delay) + " ms" +
            (inQuit ? ", " + std::to_string(quitDelay) + " ms into the quit" : "") + ", levels " +
            std::to_string(levels) + ")";
        SCOPED_TRACE(where);
        std::filesystem::remove(logFile);
        // The folder this run starts from, kept for a failure to be looked into.
        const int partsBefore = FailuresSoFar();
        std::filesystem::remove_all(before);
        if (std::filesystem::exists(data))
            std::filesystem::copy(data, before, std::filesystem::copy_options::recursive);

        bool finishedByItself = false;
        {
            BillowTest::RunningProcess game(
                BILLOW_EXE,
                {"--headless", "--autoplay", "--speed", "max", "--accept-privacy", "--backend",
                 backend.url(), "--seed", std::to_string(runSeed), "--levels",
                 std::to_string(levels), "--data-dir", data, "--event-log", logFile},
                errFile);
            // Short runs get twice the reach, so that about half of them come to their end.
            const long target = lastRun ? LONG_MAX : isShort ? killAt * 2 : killAt;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (game.Running() &&
                   (inQuit ? !TailHas(logFile, "\"type\":\"app_quit\"")
                           : FileSize(logFile) < target) &&
                   std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const bool stalled = std::chrono::steady_clock::now() >= limit;
            if (stalled) {
                const std::vector<json> log = BillowTest::ReadEventLog(logFile);
                std::string tail;
                for (size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i)
                    tail += "\n  " + log[i].dump().substr(0, 240);
                ADD_FAILURE() << "the run stalled; its last records:" << tail;
            }
            if (!lastRun || stalled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(inQuit ? quitDelay : delay));
                game.Signal(SIGKILL);
            }
            const int rc = game.Wait(10);
            // A run may end by itself just as the kill is sent.
            if (game.termSignal() == SIGKILL) {
                ++killed;
            } else {
                finishedByItself = true;
                ++ranOut;
                EXPECT_EQ(rc, 0) << "a run that ended by itself failed";
                EXPECT_TRUE(isShort) << "a long run ended by itself";
            }
            EXPECT_TRUE(finishedByItself || !lastRun) << "the last run did not end by itself";
        }
        ++cycles;

        const std::vector<json> log = BillowTest::ReadEventLog(logFile);
        ++moments[MomentOf(log, finishedByItself)];
        for (const std::string& line : ErrorLines(errFile)) {
            ++errorLines;
            ADD_FAILURE() << "unexpected error line: " << line;
        }

        // What this run finished, and spent after its last finished level.
        std::set<std::string> skinsSoFar = finished.skins;
        for (const json& r : log) {
            const std::string type = r.value("type", "");
            if (type == "setting" && r.value("op", "") == "set" && IsSkinKey(r.value("key", "")) &&
                r.value("value", json()) == 1) {
                skinsSoFar.insert(r["key"].get<std::string>());
                knownSkins.insert(r["key"].get<std::string>());
            }
            if (type == "coins_spent") finished.spentSince += r.value("spent", 0);
            if (type == "level_end") {
                finished.level = r["stored"].value("Level", 0);
                finished.coins = r["stored"].value("Coins", 0);
                finished.spentSince = 0;
                finished.skins = skinsSoFar;
            }
        }

        const BillowTest::StoredSettingsFile stored = BillowTest::ReadStoredSettings(data);
        // Before the first run stored anything there is no file, which is sound.
        if (stored.opened && stored.integrity != "ok") {
            ++integrityFailures;
            ADD_FAILURE() << "stored settings fail their integrity check: " << stored.integrity;
        }
        const int level = stored.Int("Level"), coins = stored.Int("Coins");
        int unrecorded = 0;
        for (const auto& [key, value] : stored.values)
            if (IsSkinKey(key) && value == 1 && knownSkins.insert(key).second) ++unrecorded;
        const int allowance = finished.spentSince + unrecorded * kUnlockPrice;
        std::vector<std::string> lost;
        if (level < finished.level || level < lastStoredLevel)
            lost.push_back("Level " + std::to_string(level) + " after a finished " +
                           std::to_string(finished.level) + " and a stored " +
                           std::to_string(lastStoredLevel));
        if (coins < finished.coins - allowance)
            lost.push_back("Coins " + std::to_string(coins) + " after a finished " +
                           std::to_string(finished.coins) + " and " +
                           std::to_string(finished.spentSince) + " spent since");
        for (const std::string& skin : finished.skins)
            if (stored.Int(skin) != 1) lost.push_back("skin " + skin);
        if (!lost.empty()) {
            ++regressions;
            for (const std::string& what : lost) ADD_FAILURE() << "went backwards: " << what;
        }
        lastStoredLevel = std::max(lastStoredLevel, level);

        // The impression queue: its head and its further segments, each a JSON array of
        // records as the game wrote them.
        for (const auto& [key, value] : stored.values) {
            if (key != "MP_IMP_LIST" && key.rfind("MP_IMP_LIST.", 0) != 0) continue;
            ++impressionQueuesSeen;
            const json queue = value.is_string()
                                   ? json::parse(value.get<std::string>(), nullptr, false)
                                   : json(json::value_t::discarded);
            const bool sound =
                queue.is_array() && std::all_of(queue.begin(), queue.end(),
                                                [](const json& r) { return r.is_object(); });
            if (!sound) {
                ++queueFailures;
                ADD_FAILURE() << "impression queue " << key
                              << " does not parse: " << value.dump().substr(0, 200);
            }
        }
        // So does the analytics queue: one event object a line.
        {
            std::ifstream in(data + "/analytics/queue.jsonl");
            for (std::string line; std::getline(in, line);) {
                if (line.empty()) continue;
                ++analyticsLinesSeen;
                if (json::parse(line, nullptr, false).is_object()) continue;
                ++queueFailures;
                ADD_FAILURE() << "analytics queue line does not parse: " << line.substr(0, 200);
            }
        }
        if (FailuresSoFar() != partsBefore) {
            if (const char* keep = std::getenv("BILLOW_KILL_KEEP")) {
                const std::string to = std::string(keep) + "/cycle-" + std::to_string(cycle);
                std::filesystem::create_directories(to);
                if (std::filesystem::exists(before))
                    std::filesystem::copy(before, to + "/data",
                                          std::filesystem::copy_options::recursive);
                for (const std::string& f : {logFile, errFile})
                    if (std::filesystem::exists(f))
                        std::filesystem::copy(
                            f, to + "/" + std::filesystem::path(f).filename().string());
                std::printf("kept the folder it started from and its output in %s\n", to.c_str());
            }
        }
        if (::testing::Test::HasFailure() && EnvOr("BILLOW_KILL_KEEP_GOING", 0) == 0) break;
    }

    const BillowTest::StoredSettingsFile last = BillowTest::ReadStoredSettings(data);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string where;
    for (const auto& [moment, n] : moments)
        where += (where.empty() ? "" : ", ") + moment + " " + std::to_string(n);
    std::printf(
        "figures: kill runs (seed %u): %ld kills in %ld cycles (%ld ran to their end), wall "
        "%.0f s, mean %.2f s per cycle, levels reached %d (coins %d), regressions %zu, integrity "
        "failures %zu, queue parse failures %zu (of %zu impression arrays and %zu analytics lines "
        "read), unexpected error lines %zu; moments: %s\n",
        seed, killed, cycles, ranOut, seconds, cycles ? seconds / double(cycles) : 0.0,
        last.Int("Level"), last.Int("Coins"), regressions, integrityFailures, queueFailures,
        impressionQueuesSeen, analyticsLinesSeen, errorLines, where.c_str());
    EXPECT_EQ(cycles, kills + 1);
    // The runs must have got somewhere for the checks to mean anything, and a long series
    // must have killed the game in each part of a run (a present is too brief to be sure of).
    EXPECT_GE(last.Int("Level"), kills / 4);
    if (kills >= 100) {
        for (const char* moment : {"start-up", "level", "advert", "store", "quit"})
            EXPECT_GT(moments[moment], 0) << "no kill came in the " << moment;
    }
}

}  // namespace

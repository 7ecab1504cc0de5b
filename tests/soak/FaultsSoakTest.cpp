// A run that meets a fault part way and goes on: the backend going away and coming back, the
// data folder made read-only, the disk filling up. The game keeps playing to the end, says
// once what it cannot save, and what it saved before the fault is still there afterwards.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "soak/SoakChecks.h"
#include "soak/SoakRun.h"
#include "support/BackendFixture.h"
#include "support/GameRun.h"
#include "support/Process.h"

namespace {
namespace fs = std::filesystem;
using BillowTest::SoakRun;
using BillowTest::StoredSettingsFile;
using nlohmann::json;

constexpr int kLevels = 24;
constexpr int kFaultAt = 4;    // the fault comes as this level ends...
constexpr int kMendedAt = 16;  // ...and goes as this one ends

bool Succeeds(const std::vector<std::string>& command) {
    auto r = BillowTest::RunProcess(
        command.front(), std::vector<std::string>(command.begin() + 1, command.end()), 30);
    return r.exitCode == 0;
}

std::string Unshare() {
    for (const char* p : {"/usr/bin/unshare", "/bin/unshare"})
        if (access(p, X_OK) == 0) return p;
    return {};
}

// What the stored settings hold that must never go back: progress, coins and owned skins.
struct Progress {
    int level = 0, coins = 0;
    std::set<std::string> skins;
};

bool IsSkinKey(const std::string& key) {
    return key.starts_with("SkirtColor_") || key.starts_with("CharacterDesign_");
}

Progress ProgressOf(const StoredSettingsFile& f) {
    Progress p;
    p.level = f.Int("Level");
    p.coins = f.Int("Coins");
    for (const auto& [key, value] : f.values)
        if (IsSkinKey(key) && value == 1) p.skins.insert(key);
    return p;
}

// What the game had saved by the end of `level` levels, by its own account of the writes
// that succeeded (the store is the game's alone while it runs, so the file cannot be read
// from outside meanwhile).
Progress SavedBy(const std::vector<json>& records, int level) {
    Progress p;
    int ended = 0;
    for (const json& r : records) {
        if (r["type"] == "level_end" && ++ended == level) break;
        if (r["type"] != "setting" || r.value("op", "") != "set" || !r.contains("value")) continue;
        const std::string key = r["key"];
        if (key == "Level") p.level = r["value"];
        if (key == "Coins") p.coins = r["value"];
        if (IsSkinKey(key) && r["value"] == 1) p.skins.insert(key);
    }
    return p;
}

// Everything under `path` made read-only (true) or writable again.
void SetWritable(const std::string& path, bool writable) {
    std::error_code ec;
    auto apply = [&](const fs::path& p) {
        fs::permissions(p,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        writable ? fs::perm_options::add : fs::perm_options::remove, ec);
    };
    for (auto& e : fs::recursive_directory_iterator(path, ec)) apply(e.path());
    apply(path);
}

// Writes zeros into `file` until the file system holding it is full; the bytes written.
long long FillUp(const std::string& file) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return -1;
    static const std::vector<char> zeros(1 << 16, 0);
    long long total = 0;
    for (size_t chunk = zeros.size(); chunk > 0;) {
        size_t n = std::fwrite(zeros.data(), 1, chunk, f);
        total += static_cast<long long>(n);
        if (n < chunk || std::fflush(f) != 0) {
            std::clearerr(f);
            chunk /= 2;  // the last free blocks, in smaller writes
        }
    }
    std::fclose(f);
    return total;
}

std::vector<std::string> ErrorsBetween(const std::vector<json>& records, int fromLevel,
                                       int toLevel) {
    std::vector<json> window;
    int ended = 0;
    for (const json& r : records) {
        if (r["type"] == "level_end") ++ended;
        if (ended >= fromLevel && ended < toLevel) window.push_back(r);
    }
    return BillowTest::ErrorLines(window);
}

struct Outcome {
    int code = -1;
    size_t levels = 0;
    std::vector<json> records;
    std::string err;
    double wall = 0;
};

class FaultsSoak : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_unique<BillowTest::BackendFixture>();
        dir = backend->folder() + "/game";
        data = dir + "/data";
        fs::create_directories(data);
    }
    void TearDown() override {
        // Give the folder back so the fixture can remove it.
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    }

    std::vector<std::string> GameArgs() const {
        return {BILLOW_EXE,
                "--headless",
                "--autoplay",
                "--speed",
                "max",
                "--levels",
                std::to_string(kLevels),
                "--seed",
                "21",
                "--backend",
                backend->url(),
                "--data-dir",
                data,
                "--event-log",
                dir + "/events.jsonl"};
    }

    // `atLevelEnd(level, pid)`: the process started is the game or what it runs under.
    Outcome Play(std::vector<std::string> command,
                 const std::function<void(int, pid_t)>& atLevelEnd) {
        SoakRun run(std::move(command), dir + "/events.jsonl", dir + "/game.err");
        Outcome o;
        o.code = run.Follow(15 * 60, [&](int level) { atLevelEnd(level, run.pid()); });
        o.levels = run.levels().size();
        o.records = run.records();
        o.wall = run.wallSeconds();
        std::ifstream err(dir + "/game.err");
        o.err.assign(std::istreambuf_iterator<char>(err), {});
        return o;
    }

    void Figures(const char* name, const Outcome& o, size_t faultErrors) {
        std::cout << "figures: case=" << name << " levels=" << o.levels << " wall_s=" << o.wall
                  << " error_lines=" << BillowTest::ErrorLines(o.records).size()
                  << " error_lines_during_fault=" << faultErrors << std::endl;
    }

    // The run that meets the fault: plays to the end, says once what it could not save, and
    // the stored settings afterwards hold every save it reported and nothing less than what
    // was there before the fault. `read` is where the data folder can be read from outside
    // the run while it goes; `after` where it is once the run is over.
    // `mustSay`: what the game must say exactly once about what it cannot save; `maySay`: what
    // it may say, at most once.
    void CheckSaves(const Outcome& o, const std::string& after,
                    const std::vector<std::string>& mustSay, const std::vector<std::string>& maySay,
                    const char* name) {
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.levels, size_t(kLevels)) << "the game stopped playing";
        const auto errors = BillowTest::ErrorLines(o.records);
        auto times = [&](const std::string& text) {
            return std::count_if(errors.begin(), errors.end(), [&](const std::string& line) {
                return line.find(text) != std::string::npos;
            });
        };
        for (const auto& text : mustSay) EXPECT_EQ(times(text), 1) << "said once: " << text;
        for (const auto& text : maySay) EXPECT_LE(times(text), 1) << "said at most once: " << text;
        std::vector<std::string> explained = mustSay;
        explained.insert(explained.end(), maySay.begin(), maySay.end());
        explained.push_back("[CP] Could not download asset");
        for (const auto& line : BillowTest::Unexpected(errors, explained))
            ADD_FAILURE() << "unexpected error: " << line;
        const Progress before = SavedBy(o.records, kFaultAt);
        const StoredSettingsFile stored = BillowTest::ReadStoredSettings(after);
        ASSERT_TRUE(stored.opened);
        EXPECT_EQ(stored.integrity, "ok");
        for (const auto& m : BillowTest::SavedButMissing(o.records, stored))
            ADD_FAILURE() << "a save the game reported is not in the file: " << m;
        const Progress now = ProgressOf(stored);
        EXPECT_GE(now.level, before.level);
        EXPECT_GT(before.level, 0) << "nothing was saved before the fault";
        for (const auto& skin : before.skins) EXPECT_TRUE(now.skins.count(skin)) << skin;
        Figures(name, o, ErrorsBetween(o.records, kFaultAt, kMendedAt).size());
        std::cout << "figures: case=" << name << " level_before=" << before.level
                  << " level_after=" << now.level << " coins_before=" << before.coins
                  << " coins_after=" << now.coins << " skins_before=" << before.skins.size()
                  << " skins_after=" << now.skins.size() << std::endl;
    }

    std::unique_ptr<BillowTest::BackendFixture> backend;
    std::string dir, data;
};

// The backend goes away for twelve levels and comes back: nothing the game sent in that time is
// lost or sent twice, and the game never stops.
TEST_F(FaultsSoak, TheBackendStopsAndStartsAgain) {
    Outcome o = Play(GameArgs(), [&](int level, pid_t) {
        if (level == kFaultAt) backend->SetOffline(true);
        if (level == kMendedAt) backend->SetOffline(false);
    });
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.levels, size_t(kLevels));
    const auto errors = BillowTest::ErrorLines(o.records);
    const auto unexpected = BillowTest::Unexpected(errors, {"[CP] Could not download asset"});
    for (const auto& line : unexpected) ADD_FAILURE() << "unexpected error: " << line;
    const auto ledger = BillowTest::CompareImpressions(o.records, *backend,
                                                       BillowTest::StoredImpressionQueue(data));
    EXPECT_GT(ledger.made, 0u);
    EXPECT_EQ(ledger.duplicated, 0u);
    for (const auto& r : ledger.lost) ADD_FAILURE() << "impression lost: " << r;
    const StoredSettingsFile stored = BillowTest::ReadStoredSettings(data);
    EXPECT_EQ(stored.integrity, "ok");
    size_t refused = 0;  // sends that met the closed server
    for (const json& r : o.records) refused += r["type"] == "impression_failed";
    EXPECT_GT(refused, 0u) << "nothing was sent while the backend was away";
    Figures("backend_offline", o, ErrorsBetween(o.records, kFaultAt, kMendedAt).size());
    std::cout << "figures: case=backend_offline impressions_made=" << ledger.made
              << " delivered=" << ledger.stored << " duplicated=" << ledger.duplicated
              << " still_queued=" << ledger.queued << " lost=" << ledger.lost.size()
              << " impression_sends_refused=" << refused << std::endl;
}

// The data folder turns read-only for twelve levels (files and folders alike), then writable
// again.
TEST_F(FaultsSoak, TheDataFolderTurnsReadOnly) {
    std::vector<std::string> command = GameArgs();
    std::vector<std::string> as;  // what the game and the probe run under
    if (geteuid() == 0) {
        // Root writes past permission bits: the game runs in a user namespace of its own,
        // where it holds no capability over this machine's files.
        const std::string unshare = Unshare();
        if (unshare.empty() || !Succeeds({unshare, "--user", "/bin/true"}))
            GTEST_SKIP() << "running as root, and no user namespace can be made (unshare "
                            "--user): a read-only folder does not stop root";
        as = {unshare, "--user"};
    }
    const std::string probe = dir + "/probe";
    fs::create_directories(probe);
    SetWritable(probe, false);
    std::vector<std::string> touch = as;
    touch.insert(touch.end(), {"/usr/bin/touch", probe + "/file"});
    if (Succeeds(touch)) GTEST_SKIP() << "a read-only folder is still written here";
    command.insert(command.begin(), as.begin(), as.end());

    Outcome o = Play(command, [&](int level, pid_t) {
        if (level == kFaultAt) SetWritable(data, false);
        if (level == kMendedAt) SetWritable(data, true);
    });
    // The stored settings keep the file they have open, and may well go on saving.
    CheckSaves(o, data, {"Analytics events cannot be saved"}, {"Stored settings cannot be saved"},
               "read_only");
}

// The disk fills up for twelve levels (a small file system of its own holds the data folder),
// then space is freed again.
TEST_F(FaultsSoak, TheDiskFillsUp) {
    const std::string unshare = Unshare();
    // A mount namespace of the run's own: the small file system goes when the run does. As
    // root it needs nothing more; otherwise a user namespace gives the right to mount.
    std::vector<std::string> ns = {unshare, "--mount", "--propagation", "private"};
    if (geteuid() != 0) ns.insert(ns.begin() + 1, {"--user", "--map-root-user"});
    const std::string probe = dir + "/probe";
    fs::create_directories(probe);
    std::vector<std::string> mount = ns;
    mount.insert(mount.end(), {"/bin/sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\"", probe});
    if (unshare.empty() || !Succeeds(mount))
        GTEST_SKIP() << "no small file system can be mounted here (neither as root nor in a "
                        "user namespace: unshare " +
                            std::string(geteuid() ? "--user --map-root-user " : "") + "--mount)";

    // The data folder on a 16 MiB tmpfs; once the game is over its contents are copied out,
    // since the file system goes with the namespace.
    const std::string after = dir + "/after";
    fs::create_directories(after);
    std::vector<std::string> command = ns;
    command.insert(command.end(),
                   {"/bin/sh", "-c",
                    "mount -t tmpfs -o size=16m tmpfs \"$1\" || exit 99; data=$1 after=$2; "
                    "shift 2; \"$@\"; rc=$?; cp -a \"$data/.\" \"$after/\"; exit $rc",
                    "sh", data, after});
    const auto game = GameArgs();
    command.insert(command.end(), game.begin(), game.end());

    long long filled = 0;
    std::string seen;  // the data folder as the run sees it
    Outcome o = Play(command, [&](int level, pid_t pid) {
        if (level == kFaultAt) {
            seen = "/proc/" + std::to_string(pid) + "/root" + data;
            filled = FillUp(seen + "/filler");
        }
        if (level == kMendedAt) fs::remove(seen + "/filler");
    });
    EXPECT_GT(filled, 0) << "the disk was not filled";
    CheckSaves(o, after, {"Stored settings cannot be saved", "Analytics events cannot be saved"},
               {}, "disk_full");
    std::cout << "figures: case=disk_full filled_bytes=" << filled << std::endl;
}

}  // namespace

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>

#include <sqlite3.h>

#include "engine/core/EventLog.h"
#include "engine/io/IoTestSupport.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"

using BillowTest::TempDir;
using Engine::Settings;

namespace {

// Runs `body` in a child process (which has the settings to itself) and returns what it
// returned; -1 when the child did not exit normally.
int InChild(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::alarm(20);
        int code = body();
        Settings::Close();
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Settings::Close();
        Engine::Paths::SetPersistentDataPath(dir.path());
        file = dir / "settings.db";
    }
    void TearDown() override {
        Settings::Close();
        Engine::EventLog::Close();
        Engine::Paths::SetPersistentDataPath("");
    }
    void Reopen() {
        Settings::Close();
        ASSERT_TRUE(Settings::Open(file));
    }
    std::vector<std::string> AsideFiles() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with("settings.db.corrupt-") &&
                !e.path().string().ends_with("-wal"))
                out.push_back(e.path().string());
        return out;
    }
    TempDir dir;
    std::string file;
};

TEST_F(SettingsTest, OpensLazilyInThePersistentDataFolder) {
    Settings::SetInt("Level", 7);
    EXPECT_TRUE(std::filesystem::exists(file));
    Reopen();
    EXPECT_EQ(Settings::GetInt("Level"), 7);
}

TEST_F(SettingsTest, ValuesComeBackExactlyAfterReopening) {
    // Keys are outside input: quotes and SQL in them must be plain text to the store.
    const std::string nasty = "k'); DROP TABLE settings; --";
    const std::string binary("a\0b\xff\xfe", 5);
    Settings::SetInt("min", INT_MIN);
    Settings::SetInt("max", INT_MAX);
    Settings::SetFloat("tiny", FLT_MIN);
    Settings::SetFloat("big", -FLT_MAX);
    Settings::SetFloat("third", 1.0f / 3.0f);
    Settings::SetString(nasty, "ok");
    Settings::SetString("binary", binary);
    Settings::SetString("empty", "");
    Settings::SetString("unicode", "Gr\xc3\xbc\xc3\x9f Gott \xf0\x9f\x91\x97");
    Reopen();
    EXPECT_EQ(Settings::GetInt("min"), INT_MIN);
    EXPECT_EQ(Settings::GetInt("max"), INT_MAX);
    EXPECT_EQ(Settings::GetFloat("tiny"), FLT_MIN);
    EXPECT_EQ(Settings::GetFloat("big"), -FLT_MAX);
    EXPECT_EQ(Settings::GetFloat("third"), 1.0f / 3.0f);
    EXPECT_EQ(Settings::GetString(nasty), "ok");
    EXPECT_EQ(Settings::GetString("binary"), binary);
    EXPECT_TRUE(Settings::HasKey("empty"));
    EXPECT_EQ(Settings::GetString("empty", "default"), "");
    EXPECT_EQ(Settings::GetString("unicode"), "Gr\xc3\xbc\xc3\x9f Gott \xf0\x9f\x91\x97");
    EXPECT_TRUE(Settings::HasKey("min")) << "the injected key must not have dropped the table";
}

TEST_F(SettingsTest, WrongKindOrMissingKeyAnswersTheDefault) {
    Settings::SetInt("i", 5);
    Settings::SetFloat("f", 2.5f);
    Settings::SetString("s", "12");
    struct Case {
        const char* key;
        int i;
        float f;
        const char* s;
    } cases[] = {
        {"i", 5, -1.0f, "dflt"},
        {"f", -1, 2.5f, "dflt"},
        {"s", -1, -1.0f, "12"},
        {"missing", -1, -1.0f, "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Settings::GetInt(c.key, -1), c.i);
        EXPECT_EQ(Settings::GetFloat(c.key, -1.0f), c.f);
        EXPECT_EQ(Settings::GetString(c.key, "dflt"), c.s);
    }
}

TEST_F(SettingsTest, ASetReplacesTheKindAndDeletesRemoveKeys) {
    Settings::SetInt("x", 1);
    Settings::SetString("x", "now text");
    EXPECT_EQ(Settings::GetInt("x", -1), -1);
    EXPECT_EQ(Settings::GetString("x"), "now text");
    Settings::SetInt("y", 2);
    Settings::DeleteKey("x");
    EXPECT_FALSE(Settings::HasKey("x"));
    EXPECT_TRUE(Settings::HasKey("y"));
    Settings::DeleteAll();
    Settings::Save();
    Reopen();
    EXPECT_FALSE(Settings::HasKey("y"));
}

TEST_F(SettingsTest, WritesAreRecordedInTheEventLogWithoutStringValues) {
    std::string log = dir / "events.jsonl";
    ASSERT_TRUE(Engine::EventLog::Open(log));
    Settings::SetInt("Coins", 120);
    Settings::SetString("push_token", "secret-token-value");
    Settings::DeleteKey("Coins");
    Engine::EventLog::Close();
    std::vector<nlohmann::json> settings;
    for (auto& r : BillowTest::ReadEventLog(log))
        if (r["type"] == "setting") settings.push_back(r);
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings[0]["key"], "Coins");
    EXPECT_EQ(settings[0]["kind"], "int");
    EXPECT_EQ(settings[0]["value"], 120);
    EXPECT_EQ(settings[1]["key"], "push_token");
    EXPECT_EQ(settings[1]["kind"], "string");
    EXPECT_FALSE(settings[1].contains("value"));
    EXPECT_EQ(BillowTest::ReadFile(log).find("secret-token-value"), std::string::npos);
    EXPECT_EQ(settings[2]["op"], "delete");
}

// A child process writes in a loop and is killed with SIGKILL at an arbitrary point. Every
// write it reported as done must be there afterwards, and the values must be whole ones.
TEST_F(SettingsTest, SurvivesSigkillMidWriteWithoutTornValues) {
    auto blob = [](int n) { return std::string(3000 + n % 512, static_cast<char>('a' + n % 26)); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Settings::Close();
        std::filesystem::remove(file);
        std::filesystem::remove(file + "-wal");
        std::filesystem::remove(file + "-shm");
        int acks[2];
        ASSERT_EQ(::pipe(acks), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(acks[0]);
            ::alarm(20);  // never outlive a parent that failed
            Settings::Open(file);
            for (int n = 1;; ++n) {
                Settings::SetString("blob", blob(n));
                Settings::SetInt("counter", n);
                Settings::SetFloat("half", n * 0.5f);
                if (::write(acks[1], &n, sizeof n) != sizeof n) ::_exit(3);
            }
        }
        ::close(acks[1]);
        int acked = 0, n = 0;
        // Let it get going, then kill it a few writes later, at a point that varies per round.
        while (acked < 200 + round * 97 && ::read(acks[0], &n, sizeof n) == sizeof n) acked = n;
        ::kill(child, SIGKILL);
        while (::read(acks[0], &n, sizeof n) == sizeof n) acked = n;
        ::close(acks[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        ASSERT_TRUE(Settings::Open(file));
        int counter = Settings::GetInt("counter", -1);
        float half = Settings::GetFloat("half", -1.0f);
        std::string stored = Settings::GetString("blob");
        ASSERT_GE(counter, acked);  // acknowledged writes are never lost
        // The writes of one loop pass land in order, so the other two are from pass
        // `counter` or the next one.
        EXPECT_TRUE(half == counter * 0.5f || half == (counter - 1) * 0.5f) << half;
        EXPECT_TRUE(stored == blob(counter) || stored == blob(counter + 1))
            << "blob of " << stored.size() << " bytes is not one that was written";
    }
}

TEST_F(SettingsTest, KeysWithAPrefixComeInByteOrder) {
    for (const char* key : {"q.2", "q.10", "q_1", "q", "r.1", "q.%", "Q.1"})
        Settings::SetInt(key, 1);
    EXPECT_EQ(Settings::KeysWithPrefix("q."), (std::vector<std::string>{"q.%", "q.10", "q.2"}));
    EXPECT_EQ(Settings::KeysWithPrefix("q_"), (std::vector<std::string>{"q_1"}))
        << "the prefix is plain text, not a pattern";
    EXPECT_TRUE(Settings::KeysWithPrefix("none").empty());
}

// A batch lands whole or not at all: a child commits batches that keep two keys equal and
// move a large value between two others, and is killed at an arbitrary point.
TEST_F(SettingsTest, ABatchKilledMidCommitIsStoredWholeOrNotAtAll) {
    int acks[2];
    ASSERT_EQ(::pipe(acks), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(acks[0]);
        ::alarm(20);
        Settings::Open(file);
        for (int n = 1;; ++n) {
            Settings::Batch batch;
            batch.SetInt("first", n).SetString("payload", std::string(20000 + n % 977, 'p'));
            if (n % 2)
                batch.DeleteKey("odd-gone");
            else
                batch.SetInt("odd-gone", n);
            batch.SetInt("second", n);
            if (!Settings::Commit(batch) || ::write(acks[1], &n, sizeof n) != sizeof n) ::_exit(3);
        }
    }
    ::close(acks[1]);
    int acked = 0, n = 0;
    while (acked < 300 && ::read(acks[0], &n, sizeof n) == sizeof n) acked = n;
    ::kill(child, SIGKILL);
    while (::read(acks[0], &n, sizeof n) == sizeof n) acked = n;
    ::close(acks[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    ASSERT_TRUE(Settings::Open(file));
    int first = Settings::GetInt("first", -1);
    ASSERT_GE(first, acked);
    EXPECT_EQ(Settings::GetInt("second", -2), first);
    EXPECT_EQ(Settings::GetString("payload").size(), 20000u + first % 977);
    EXPECT_EQ(Settings::HasKey("odd-gone"), first % 2 == 0);
}

TEST_F(SettingsTest, ASecondProcessOnTheSameFileIsRefusedAndLeavesItAlone) {
    // The first copy of the game (a child, so that no connection crosses the fork) holds the
    // file; this process is the second copy.
    int ready[2], goOn[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        char c = 0;
        bool ok = Settings::Open(file);
        Settings::SetInt("level", 12);
        if (::write(ready[1], &c, 1) != 1 || ::read(goOn[0], &c, 1) != 1) ::_exit(3);
        Settings::SetInt("level", 13);
        Settings::Close();
        ::_exit(ok ? 0 : 4);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_FALSE(Settings::Open(file)) << "refused: the file is in use";
    Settings::SetInt("level", 1);  // kept for this run only
    EXPECT_EQ(Settings::GetInt("level"), 1);
    EXPECT_TRUE(AsideFiles().empty()) << "a file in use is not damaged";
    ASSERT_EQ(::write(goOn[1], &c, 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], goOn[0], goOn[1]}) ::close(fd);
    Reopen();
    EXPECT_EQ(Settings::GetInt("level"), 13) << "the first copy's writes are all there";
}

struct Damage {
    const char* name;
    std::function<void(const std::string& file)> apply;
};
void PrintTo(const Damage& c, std::ostream* os) {
    *os << c.name;
}

class SettingsDamageTest : public SettingsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(SettingsDamageTest, ADamagedFileIsMovedAsideAndAFreshStoreWorks) {
    Settings::Open(file);
    for (int i = 0; i < 300; ++i)
        Settings::SetString("k" + std::to_string(i), std::string(200, 'x'));
    Settings::Close();
    GetParam().apply(file);
    std::string damaged = BillowTest::ReadFile(file);

    BillowTest::LogCapture logs;
    EXPECT_TRUE(Settings::Open(file));
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Warning, "moved it to"));
    auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(BillowTest::ReadFile(aside[0]) == damaged) << "the damaged file is kept as it was";

    Settings::SetInt("fresh", 42);
    Reopen();
    EXPECT_EQ(Settings::GetInt("fresh"), 42);
    EXPECT_FALSE(Settings::HasKey("k1"));
    EXPECT_EQ(AsideFiles().size(), 1u) << "the fresh file must not be moved aside again";
}

void Overwrite(const std::string& file, long at, const std::string& bytes) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Damages, SettingsDamageTest,
    ::testing::Values(Damage{"NotADatabase",
                             [](const std::string& f) {
                                 BillowTest::WriteFile(f, std::string(8192, 'Z'));
                             }},
                      Damage{"ScribbledHeader",
                             [](const std::string& f) { Overwrite(f, 0, "garbage!garbage!"); }},
                      Damage{"ScribbledPages",
                             [](const std::string& f) {
                                 // Leave the header and first page alone: only the integrity check
                                 // sees it.
                                 for (long at = 4096; at < 40000; at += 4096)
                                     Overwrite(f, at, std::string(600, '\x5a'));
                             }},
                      Damage{"ForeignDatabase",
                             [](const std::string& f) {
                                 // A sound SQLite file of some other program, with a "settings"
                                 // table.
                                 std::filesystem::remove(f);
                                 sqlite3* db = nullptr;
                                 sqlite3_open(f.c_str(), &db);
                                 sqlite3_exec(db,
                                              "CREATE TABLE settings(name TEXT, v INT);"
                                              "INSERT INTO settings VALUES('a', 1);",
                                              nullptr, nullptr, nullptr);
                                 sqlite3_close(db);
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

// A write-protected file opens "fine" in SQLite, which then refuses every write. The progress
// in it is read, changes live for this run, and the player is told once that they will not
// be kept. Run in a child that cannot write through file permissions (root loses that power).
TEST_F(SettingsTest, AWriteProtectedFileIsReadAndThePlayerToldNothingWillBeKept) {
    ASSERT_TRUE(Settings::Open(file));
    Settings::SetInt("Level", 9);
    Settings::Close();
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const int code = InChild([&] {
        if (::geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct caps[2] = {};
            if (::syscall(SYS_capget, &header, caps) != 0) return 10;
            caps[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
            if (::syscall(SYS_capset, &header, caps) != 0) return 10;
        }
        BillowTest::LogCapture logs;
        int code = 0;
        if (Settings::Open(file)) code |= 1;  // must say the file cannot keep anything
        if (Settings::GetInt("Level") != 9) code |= 2;
        Settings::SetInt("Level", 10);
        if (Settings::GetInt("Level") != 10) code |= 4;
        if (logs.Count(Engine::LogLevel::Error) != 1 ||
            !logs.Contains(Engine::LogLevel::Error, "write-protected"))
            code |= 8;
        return code;
    });
    EXPECT_EQ(code, 0) << "1: opened as usable, 2: stored value not read, "
                          "4: a change did not last the run, 8: not told once";
    std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    ASSERT_TRUE(Settings::Open(file));
    EXPECT_EQ(Settings::GetInt("Level"), 9) << "the protected file is as it was";
}

// The file refuses writes part way through a run (a full disk; here no write may grow any
// file): the player is told once, reads see the changes, and they are all saved, batches
// whole, with the first change that gets through once the file can be written again.
TEST_F(SettingsTest, ChangesTheFileRefusesWaitAndAreSavedOnceItCanBeWritten) {
    ASSERT_TRUE(Settings::Open(file));
    Settings::SetInt("Level", 4);
    Settings::SetInt("Coins", 10);
    Settings::SetString("Skin", "Classic");
    Settings::Close();  // the child has the file to itself
    const int code = InChild([&] {
        if (!Settings::Open(file)) return 16;
        ::signal(SIGXFSZ, SIG_IGN);  // a refused write is an error, not the end of the process
        rlimit unlimited{};
        ::getrlimit(RLIMIT_FSIZE, &unlimited);
        BillowTest::LogCapture logs;
        rlimit none = unlimited;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
        int code = 0;
        for (int coins = 11; coins <= 20; ++coins) Settings::SetInt("Coins", coins);
        Settings::Batch bought;
        bought.SetInt("Coins", 2).SetInt("CharacterDesign_Fairy", 1);
        if (Settings::Commit(bought)) code |= 1;  // must say it is not stored yet
        Settings::DeleteKey("Skin");
        if (Settings::GetInt("Coins") != 2 || Settings::GetInt("CharacterDesign_Fairy") != 1 ||
            Settings::HasKey("Skin") ||
            Settings::KeysWithPrefix("Character") !=
                std::vector<std::string>{"CharacterDesign_Fairy"})
            code |= 2;
        if (logs.Count(Engine::LogLevel::Error) != 1 ||
            !logs.Contains(Engine::LogLevel::Error, "cannot be saved"))
            code |= 4;
        ::setrlimit(RLIMIT_FSIZE, &unlimited);
        Settings::SetInt("Level", 5);
        if (logs.Count(Engine::LogLevel::Error) != 1 ||
            !logs.Contains(Engine::LogLevel::Info, "saved again"))
            code |= 8;
        return code;
    });
    EXPECT_EQ(code, 0) << "1: a refused batch reported as stored, 2: reads did not see the "
                          "waiting changes, 4: not told once, 8: not told it works again";
    Reopen();
    EXPECT_EQ(Settings::GetInt("Level"), 5);
    EXPECT_EQ(Settings::GetInt("Coins"), 2);
    EXPECT_EQ(Settings::GetInt("CharacterDesign_Fairy"), 1);
    EXPECT_FALSE(Settings::HasKey("Skin"));
}

TEST_F(SettingsTest, AnUnusableFolderIsReportedAndTheRunGoesOnInMemory) {
    BillowTest::WriteFile(dir / "plainfile", "x");
    BillowTest::LogCapture logs;
    EXPECT_FALSE(Settings::Open(dir / "plainfile/settings.db"));
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Error, "will not be kept"));
    Settings::SetInt("Level", 3);
    EXPECT_EQ(Settings::GetInt("Level"), 3);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "plainfile")) << "nothing moved aside";
}

}  // namespace

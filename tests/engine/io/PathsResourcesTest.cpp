/*
 * Checks how the standard folders are chosen and created, and which names the resource lookup
 * accepts. The folder settings are shared by the whole process, so each fixture clears the ones it
 * set after a test. Path tests that change the environment clear the given folders first, so that
 * the next query has to work out its default from the variables in force. The resource tests
 * instead point the data folder at a small tree in a temporary folder, with one file just outside
 * it that some of the refused names try to reach.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/io/IoTestSupport.h"
#include "engine/io/Paths.h"
#include "engine/io/Resources.h"

using BillowTest::TempDir;
using Engine::Paths;
using Engine::Resources;
namespace fs = std::filesystem;

namespace {

// Sets a variable for one scope; a null value removes it, which is not the same as setting it to
// an empty text. The destructor puts back the earlier value or absence, so a test that returns
// early from a failed ASSERT restores it too.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the change below, since setenv or unsetenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // An empty path withdraws the given folder. Without this the next test would inherit a
        // path inside `dir`, which is deleted right after TearDown.
        Paths::SetDataPath("");
        Paths::SetPersistentDataPath("");
        Paths::SetTemporaryCachePath("");
    }
    TempDir dir;
};

TEST_F(PathsTest, DefaultsFollowTheDesktopConventions) {
    ScopedEnv data("XDG_DATA_HOME", (dir.path() + "/xdgdata").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (dir.path() + "/xdgcache").c_str());
    Paths::SetPersistentDataPath("");
    Paths::SetTemporaryCachePath("");
    EXPECT_EQ(Paths::persistentDataPath(), dir.path() + "/xdgdata/billow");
    EXPECT_EQ(Paths::temporaryCachePath(), dir.path() + "/xdgcache/billow");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/xdgdata/billow")) << "created on first use";
    EXPECT_TRUE(fs::is_directory(dir.path() + "/xdgcache/billow"));
    EXPECT_EQ(Paths::dataPath(), std::string(BILLOW_SOURCE_DIR "/content"));
    EXPECT_EQ(Paths::streamingAssetsPath(), Paths::dataPath() + "/StreamingAssets");
}

TEST_F(PathsTest, WithoutXdgVariablesTheHomeFolderIsUsed) {
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", dir.path().c_str());
    Paths::SetPersistentDataPath("");
    EXPECT_EQ(Paths::persistentDataPath(), dir.path() + "/.local/share/billow");
}

// Without HOME the data go under the temporary folder, where anyone may have taken the name
// first: only a private folder of ours is used, else a fresh private one.
TEST_F(PathsTest, WithoutAHomeFolderTheDataGoToAPrivateFolderOfOurOwn) {
    struct Case {
        const char* name;
        // Prepares the usual name before the path is asked for; `elsewhere` serves only as the
        // target of a link.
        void (*occupy)(const std::string& usual, const std::string& elsewhere);
        bool usualIsUsed;
    } cases[] = {
        {"free", [](const std::string&, const std::string&) {}, true},
        {"ours already",
         [](const std::string& usual, const std::string&) {
             fs::create_directory(usual);
             fs::permissions(usual, fs::perms::owner_all);
         },
         true},
        {"open to others",
         [](const std::string& usual, const std::string&) {
             fs::create_directory(usual);
             // Set as a separate step because the umask cuts the mode create_directory uses: with
             // a umask of 022 the folder would be 0755, not 0777.
             fs::permissions(usual, fs::perms::all);
         },
         false},
        {"a link",
         [](const std::string& usual, const std::string& elsewhere) {
             fs::create_directory(elsewhere);
             // The target is private and ours, so the link itself is the only reason left to pass
             // the name over.
             fs::permissions(elsewhere, fs::perms::owner_all);
             fs::create_directory_symlink(elsewhere, usual);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        ScopedEnv data("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        // Moves the temporary folder into `tmp`, away from the real shared one. Declared after
        // `tmp`, so the variable is restored before that folder goes.
        ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
        // For user id 1000 this is `billow-1000` inside `tmp`.
        const std::string usual = tmp / ("billow-" + std::to_string(::getuid()));
        c.occupy(usual, tmp / "elsewhere");
        Paths::SetPersistentDataPath("");
        const std::string chosen = Paths::persistentDataPath();
        EXPECT_EQ(chosen == usual, c.usualIsUsed) << chosen;
        EXPECT_EQ(fs::path(chosen).parent_path(), fs::path(tmp.path()));
        struct stat st {};
        // lstat does not follow links, so a chosen path that is a link to a good folder would fail
        // the directory check below.
        ASSERT_EQ(::lstat(chosen.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST_F(PathsTest, AGivenDataFolderIsMadeAbsoluteAndKeepsTheCacheInside) {
    fs::path old = fs::current_path();
    fs::current_path(dir.path());
    Paths::SetPersistentDataPath("run1/");
    // Going back before asking shows that the relative path was resolved when it was given;
    // resolved now, it would land under `old`.
    fs::current_path(old);
    EXPECT_EQ(Paths::persistentDataPath(), dir.path() + "/run1");
    EXPECT_EQ(Paths::temporaryCachePath(), dir.path() + "/run1/Cache");
    EXPECT_TRUE(fs::is_directory(dir.path() + "/run1/Cache"));
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Paths::SetDataPath(dir / "content");
        BillowTest::WriteFile(dir / "content/Resources/Core/config.json", "{\"a\":1}");
        // Shares the stem `config` with the JSON file, so a lookup without extension must not pick
        // this one.
        BillowTest::WriteFile(dir / "content/Resources/Core/config.json.meta", "meta");
        BillowTest::WriteFile(dir / "content/Resources/Android/AndroidConfiguration.plist",
                              "<plist/>");
        BillowTest::WriteFile(dir / "content/Resources/Empty.txt", "");
        BillowTest::WriteFile(dir / "secret.txt", "outside");
        fs::create_symlink(dir / "secret.txt", dir / "content/Resources/Leak.txt");
    }
    void TearDown() override { Paths::SetDataPath(""); }
    TempDir dir;
};

TEST_F(ResourcesTest, FindsTextByPathWithoutExtension) {
    EXPECT_EQ(Resources::LoadText("Core/config"), "{\"a\":1}");
    EXPECT_EQ(Resources::LoadText("Android/AndroidConfiguration"), "<plist/>");
    EXPECT_EQ(Resources::LoadText("Empty"), "") << "an empty resource is not a missing one";
    EXPECT_TRUE(Resources::Exists("Core/config"));
    EXPECT_FALSE(Resources::Exists("Core/missing"));
    EXPECT_EQ(Resources::LoadText("Core"), std::nullopt) << "a folder is not a resource";
}

TEST_F(ResourcesTest, RefusesPathsThatLeaveTheFolder) {
    // `Core//config` and `./Core/config` would lead to a file that exists, so they show that the
    // spelling alone is enough to be refused. `Leak` is spelled correctly and is refused for where
    // its link leads.
    const char* refused[] = {"../secret",
                             "Core/../../secret",
                             "/etc/passwd",
                             "Core//config",
                             "./Core/config",
                             "Core\\config",
                             "",
                             "Leak"};
    BillowTest::LogCapture logs;
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Resources::LoadText(path), std::nullopt);
        EXPECT_FALSE(Resources::Exists(path));
    }
    EXPECT_TRUE(logs.Contains(Engine::LogLevel::Warning, "Refused resource"));
}

}  // namespace

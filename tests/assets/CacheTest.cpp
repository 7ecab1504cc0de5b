// The cache's entries, deletion and the repair of what interrupted runs leave behind.

#include <gtest/gtest.h>

#include <unistd.h>

#include "AssetsTestSupport.h"
#include "assets/Cache.h"

using Engine::LogLevel;
using FoundationTest::WriteFile;
using Talvane::Assets::Cache;

namespace {

class CacheTest : public AssetsTest::AssetsFixture {
protected:
    void Put(const std::string& relative, const std::string& text = "x") {
        WriteFile(DataFile(relative), text);
    }
    void PutMeta(const std::string& base, uint32_t version, const std::string& extension = "") {
        Put(base + ".meta", R"({"fileVersion": )" + std::to_string(version) +
                                R"(, "fileExtension": ")" + extension + R"("})");
    }
};

TEST_F(CacheTest, EntriesAreFoundByBaseOrFilePath) {
    Put("Temp/promo_1.mp4");
    PutMeta("Temp/promo_1", 3, ".mp4");
    for (const char* path : {"Temp/promo_1", "Temp/promo_1.mp4"}) {
        SCOPED_TRACE(path);
        auto entry = Cache::FindEntry(path);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->basePath, "Temp/promo_1");
        EXPECT_EQ(entry->filePath, "Temp/promo_1.mp4");
        EXPECT_EQ(Cache::GetFileVersion(path), 3u);
    }
    // The meta names a file that is not there, or there is no meta at all.
    PutMeta("Temp/gone_2", 1, ".png");
    Put("Temp/bare_3");
    for (const char* path : {"Temp/gone_2", "Temp/gone_2.png", "Temp/bare_3", "Temp/none"}) {
        EXPECT_FALSE(Cache::ContainsFile(path)) << path;
        EXPECT_THROW(Cache::GetFileVersion(path), Talvane::Assets::FileNotFoundException) << path;
    }
    // The listing goes by meta files (the start-up repair removes the lonely ones first).
    auto listed = Cache::GetFilesInDirectory("Temp");
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"Temp/gone_2.png", "Temp/promo_1.mp4"}));
}

TEST_F(CacheTest, VersionChecksWarnAboutNewerFiles) {
    Put("AssetBundles/skins");
    PutMeta("AssetBundles/skins", 3);
    EXPECT_TRUE(Cache::IsCachedVersionUpToDate("AssetBundles/skins", 2));
    EXPECT_TRUE(console.Has(LogLevel::Warning,
                            "Cached resource 'AssetBundles/skins' version is "
                            "higher than required."));
    EXPECT_TRUE(Cache::IsCachedVersionUpToDate("AssetBundles/skins", 3));
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/skins", 4));
    EXPECT_FALSE(Cache::IsCachedVersionUpToDate("AssetBundles/other", 1));
}

TEST_F(CacheTest, DeletingRemovesMetaFileAndEmptiedFoldersButNotTheDataFolder) {
    Put("Temp/promo_1.mp4");
    PutMeta("Temp/promo_1", 1, ".mp4");
    EXPECT_TRUE(Cache::DeleteFile("Temp/promo_1.mp4", true));
    EXPECT_FALSE(DataFileExists("Temp/promo_1.meta"));
    EXPECT_FALSE(DataFileExists("Temp/promo_1.mp4"));
    EXPECT_FALSE(DataFileExists("Temp"));
    EXPECT_TRUE(std::filesystem::exists(root + "/data"));

    // A base path deletes the file with its recorded extension; folders that hold something
    // else stay.
    Put("AssetBundles/pics/hd.png");
    PutMeta("AssetBundles/pics/hd", 1, ".png");
    Put("AssetBundles/pics/sd");
    EXPECT_TRUE(Cache::DeleteFile("AssetBundles/pics/hd", true));
    EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"AssetBundles/pics/sd"}));
}

TEST_F(CacheTest, MovingTakesFileAndMetaTogether) {
    Put("AssetBundles/bundles/skins_v2");
    PutMeta("AssetBundles/bundles/skins_v2", 2);
    EXPECT_TRUE(Cache::MoveFile("AssetBundles/bundles/skins_v2", "AssetBundles/skins"));
    EXPECT_EQ(CacheFiles(),
              (std::vector<std::string>{"AssetBundles/skins", "AssetBundles/skins.meta"}));
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/skins"), 2u);
    EXPECT_FALSE(Cache::MoveFile("AssetBundles/missing", "AssetBundles/other"));
}

TEST_F(CacheTest, RepairRemovesWhatInterruptedRunsLeft) {
    // A child that has exited: its pid is free.
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(::getpid());

    Put("AssetBundles/kept");
    PutMeta("AssetBundles/kept", 1);
    Put("Temp/kept_1.png");
    PutMeta("Temp/kept_1", 1, ".png");
    const std::vector<std::string> doomed = {
        "AssetBundles/orphan",                       // no meta
        "AssetBundles/lonely.meta",                  // no file
        "AssetBundles/kept.part-" + deadPid + "-1",  // a download that never finished
        "AssetBundles/kept.meta.tmp." + deadPid,     // a meta write that never finished
        "Temp/damaged_2",                            // its meta cannot be read
        "Temp/damaged_2.meta",
        "Temp/kept_1",  // the meta names kept_1.png
    };
    for (const auto& path : doomed) Put(path);
    PutMeta("AssetBundles/lonely", 1);
    Put("Temp/damaged_2.meta", R"({"fileVersion": 1, "fileExt)");
    // Another copy of the game (here: this process) may still be writing this one.
    Put("AssetBundles/busy.part-" + livePid + "-7");

    Cache::Repair("AssetBundles");
    Cache::Repair("Temp");
    EXPECT_EQ(CacheFiles(), (std::vector<std::string>{"AssetBundles/busy.part-" + livePid + "-7",
                                                      "AssetBundles/kept", "AssetBundles/kept.meta",
                                                      "Temp/kept_1.meta", "Temp/kept_1.png"}));
    EXPECT_EQ(console.Count(LogLevel::Warning, "Meta file 'Temp/damaged_2.meta' cannot be read"),
              1);
}

}  // namespace

// A full disk and a read-only cache folder, for real: the test runs itself again in a private
// mount namespace (unshare) on a small tmpfs as the persistent data folder. Skipped where
// unprivileged namespaces are not available.

#include <gtest/gtest.h>

#include <cstdlib>

#include "AssetsTestSupport.h"
#include "assets/AssetsRequestStatusCode.h"
#include "support/BackendFixture.h"
#include "support/Process.h"

using Talvane::Assets::AssetsRequestStatusCode;
using Talvane::Assets::IAssetFileDownloadRequest;
using json = nlohmann::json;

namespace {

// Puts the assets service on a folder that is really full or really read-only by starting this
// test program again as a child. The parent test serves a file, then for each case passes the
// folder and the backend's address to the child in two environment variables. The disabled tests
// are the child's side: they read the variables back, start the service on the mounted folder and
// check how one download fails. The folder variable also tells the roles apart, since the child
// tests stop without it and the parent test skips itself with it.
const char* ChildFolder() {
    return std::getenv("BILLOW_ASSETS_DISK_FOLDER");
}

// Runs `test` of this program again inside a new mount namespace, after `setup` (shell
// commands; "$1" is the folder) mounted the folder.
BillowTest::ProcessResult RunInNamespace(const std::string& folder, const std::string& setup,
                                         const std::string& test, const std::string& backend) {
    ::setenv("BILLOW_ASSETS_DISK_FOLDER", folder.c_str(), 1);
    ::setenv("BILLOW_ASSETS_BACKEND", backend.c_str(), 1);
    // After "sh -c" and the script, the next word becomes $0, so the folder is "$1", this program
    // "$2" and the filter "$3". The "&&" keeps the test from running on a folder whose setup
    // failed, and "exec" makes the test's exit code the one that comes back.
    auto r = BillowTest::RunProcess("/usr/bin/unshare",
                                    {"-rm", "/bin/sh", "-c",
                                     setup + " && exec \"$2\" --gtest_also_run_disabled_tests "
                                             "--gtest_filter=\"$3\"",
                                     "sh", folder, ::testing::internal::GetArgvs()[0], test});
    ::unsetenv("BILLOW_ASSETS_DISK_FOLDER");
    ::unsetenv("BILLOW_ASSETS_BACKEND");
    return r;
}

// Tries the same unshare flags on a command that does nothing, so a refusal leads to a skip and
// not to a failed case.
bool NamespacesWork() {
    return BillowTest::RunProcess("/usr/bin/unshare", {"-rm", "/bin/true"}).exitCode == 0;
}

class DiskFaultsTest : public AssetsTest::AssetsFixture {
protected:
    // In the child: the mounted folder is the persistent data folder.
    void StartInChild() {
        // Has to come before StartService, whose start-up clean-up already works on this folder.
        Engine::Paths::SetPersistentDataPath(ChildFolder());
        ASSERT_TRUE(Platform::ServiceEndpoints::UseBackend(std::getenv("BILLOW_ASSETS_BACKEND")));
        WriteAssetsConfig(json::object());
        StartService();
    }
    // Both callbacks fill the same variable, so the wait ends on success and on failure alike;
    // null means that neither came.
    std::shared_ptr<IAssetFileDownloadRequest> DownloadBig() {
        std::shared_ptr<IAssetFileDownloadRequest> outcome;
        assets().DownloadTemporaryResource(
            Platform::ServiceEndpoints::Get(Platform::ServiceEndpoint::Assets) + "/big.bin", 1, {},
            [&](const auto& r) { outcome = r; }, [&](const auto& r) { outcome = r; });
        EXPECT_TRUE(PumpUntil([&] { return outcome != nullptr; }));
        return outcome;
    }
    // The cache's files (the stored settings live beside them).
    std::vector<std::string> FilesInChildFolder() {
        std::vector<std::string> out;
        std::error_code ec;
        // With the error code the walk ends quietly if an entry vanishes under it, where the
        // throwing form would abort the test.
        for (auto it = std::filesystem::recursive_directory_iterator(ChildFolder(), ec);
             !ec && it != std::filesystem::end(it); it.increment(ec)) {
            std::string path = it->path().lexically_relative(ChildFolder());
            if (it->is_regular_file(ec) &&
                (path.starts_with("AssetBundles/") || path.starts_with("Temp/")))
                out.push_back(path);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(DiskFaultsTest, DISABLED_ChildFullDisk) {
    ASSERT_TRUE(ChildFolder());
    StartInChild();
    auto download = DownloadBig();
    ASSERT_TRUE(download);
    EXPECT_FALSE(download->IsSuccessful());
    EXPECT_EQ(download->StatusCode(), AssetsRequestStatusCode::NoSpaceOnDisk);
    EXPECT_EQ(download->Error(), "There is no space on the disk to download the file");
    // Polled, as the partial file may be removed a little after the failure is reported.
    EXPECT_TRUE(PumpUntil([&] { return FilesInChildFolder().empty(); }))
        << ::testing::PrintToString(FilesInChildFolder());
}

TEST_F(DiskFaultsTest, DISABLED_ChildReadOnlyFolder) {
    ASSERT_TRUE(ChildFolder());
    StartInChild();  // the clean-up cannot remove the leftover: said once, start-up goes on
    EXPECT_EQ(console.Count(Engine::LogLevel::Warning,
                            "Could not remove 'AssetBundles/leftover' from the cache"),
              1);
    auto download = DownloadBig();
    ASSERT_TRUE(download);
    EXPECT_EQ(download->StatusCode(), AssetsRequestStatusCode::ResourceSaveFailed);
    // The system's own reason has to reach the error text, not just the status.
    EXPECT_NE(download->Error().find("Read-only file system"), std::string::npos)
        << download->Error();
    EXPECT_EQ(FilesInChildFolder(),
              (std::vector<std::string>{"AssetBundles/leftover", "AssetBundles/leftover.meta"}));
}

TEST(DiskFaults, FullDiskAndReadOnlyFolderFailClearlyAndLeaveNothingBehind) {
    // Keeps a child from starting children of its own, should its filter ever include this test.
    if (ChildFolder()) GTEST_SKIP() << "this is a child run";
    if (!NamespacesWork()) GTEST_SKIP() << "unprivileged mount namespaces are not available";
    BillowTest::BackendFixture backend;
    // 1 << 20 bytes is 1 MiB, four times the 256k mount, so the file cannot fit even on an empty
    // disk.
    backend.WriteContent("assets/big.bin", std::string(1 << 20, 'b'));
    const std::string folder = backend.folder() + "/mounted";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* test;
        std::string setup;
    };
    // The read-only case mounts writable first, because the leftover and its meta must be planted
    // before the remount. Both cases can use one folder: each mount exists only in its child's
    // namespace.
    const Case cases[] = {
        {"DiskFaultsTest.DISABLED_ChildFullDisk", "mount -t tmpfs -o size=256k tmpfs \"$1\""},
        {"DiskFaultsTest.DISABLED_ChildReadOnlyFolder",
         "mount -t tmpfs -o size=256k tmpfs \"$1\" && mkdir \"$1/AssetBundles\" && "
         "echo x > \"$1/AssetBundles/leftover\" && "
         "echo '{\"fileVersion\": 1}' > \"$1/AssetBundles/leftover.meta\" && "
         "mount -o remount,ro \"$1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        auto r = RunInNamespace(folder, c.setup, c.test, backend.url());
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        // The exit code is also 0 when the filter matches no test, so the summary must say that
        // one test passed.
        EXPECT_NE(r.out.find("[  PASSED  ] 1 test."), std::string::npos) << r.out;
    }
}

}  // namespace

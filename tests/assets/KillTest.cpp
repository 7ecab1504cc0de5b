// A game killed (SIGKILL) in the middle of a download: the next start finds a consistent
// cache (no partial file taken for the resource, the unfinished download removed) and
// downloads the file again.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "AssetsTestSupport.h"
#include "support/BackendFixture.h"

extern char** environ;

using json = nlohmann::json;

namespace {

// Tells the two roles of this binary apart: null in an ordinary run, the shared data folder in the
// child.
const char* ChildFolder() {
    return std::getenv("BILLOW_ASSETS_KILL_FOLDER");
}

class KillTest : public AssetsTest::AssetsFixture {
protected:
    // The data path, backend address and configuration are set before the service starts. A failed
    // ASSERT in here leaves only this helper, not the calling test.
    void Start(const std::string& data, const std::string& backend) {
        Engine::Paths::SetPersistentDataPath(data);
        ASSERT_TRUE(Platform::ServiceEndpoints::UseBackend(backend));
        WriteAssetsConfig(json::object());
        StartService();
    }
    static std::string Url() {
        return Platform::ServiceEndpoints::Get(Platform::ServiceEndpoint::Assets) + "/big.bin";
    }
};

// The child: downloads until it is killed.
TEST_F(KillTest, DISABLED_ChildDownloadsUntilKilled) {
    ASSERT_TRUE(ChildFolder());
    Start(ChildFolder(), std::getenv("BILLOW_ASSETS_BACKEND"));
    assets().DownloadTemporaryResource(Url(), 1, {}, {}, {});
    PumpUntil([] { return false; });
    ADD_FAILURE() << "the parent should have killed this run";
}

// The download's unfinished file once it has some bytes, or empty.
std::string PartialFile(const std::string& folder) {
    // The folder may not exist yet while the child is starting. The error code turns that into an
    // empty answer instead of an exception, and the caller polls again.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::end(it); it.increment(ec))
        if (it->path().filename().string().find(".part-") != std::string::npos &&
            it->file_size(ec) > 0)
            return it->path();
    return {};
}

TEST_F(KillTest, KilledMidDownloadTheNextStartCleansUpAndDownloadsAgain) {
    if (ChildFolder()) GTEST_SKIP() << "this is a child run";
    BillowTest::BackendFixture backend;
    // At 20000 bytes a second these 262144 bytes take about 13 seconds, which leaves time to see
    // the partial file and kill the child.
    const std::string body(256 * 1024, 'k');
    backend.WriteContent("assets/big.bin", body);
    backend.SetFault("assets:trickle_bytes_per_second=20000,times=1");
    const std::string data = backend.folder() + "/game";

    ::setenv("BILLOW_ASSETS_KILL_FOLDER", data.c_str(), 1);
    ::setenv("BILLOW_ASSETS_BACKEND", backend.url().c_str(), 1);
    std::string exe = ::testing::internal::GetArgvs()[0];
    std::vector<std::string> args = {exe, "--gtest_also_run_disabled_tests",
                                     "--gtest_filter=KillTest.DISABLED_ChildDownloadsUntilKilled"};
    // The pointers refer into the strings of args, which must stay unchanged until the spawn; the
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    ::unsetenv("BILLOW_ASSETS_KILL_FOLDER");
    ::unsetenv("BILLOW_ASSETS_BACKEND");

    std::string partial;
    // Waiting for bytes on disk puts the kill inside the download. It is an EXPECT so that a
    // timeout still reaches the kill and the wait, and leaves no child behind.
    EXPECT_TRUE(PumpUntil([&] { return !(partial = PartialFile(data)).empty(); }));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that exited by itself would prove nothing about a kill. The wait above also means it
    // no longer uses the folder when this process opens the same cache.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_FALSE(partial.empty());

    Start(data, backend.url());
    // Checked without pumping first, so the removal has to be done by the time Start returns.
    EXPECT_FALSE(std::filesystem::exists(partial)) << "the unfinished download is removed";
    EXPECT_FALSE(assets().IsTemporaryResourceUpToDate(Url(), 1));
    EXPECT_EQ(assets().GetCachedTemporaryResourcePath(Url()), std::nullopt);
    std::shared_ptr<Talvane::Assets::IAssetFileDownloadRequest> done;
    assets().DownloadTemporaryResource(Url(), 1, {}, [&](const auto& r) { done = r; }, {});
    ASSERT_TRUE(PumpUntil([&] { return done != nullptr; }));
    EXPECT_EQ(FoundationTest::ReadFile(done->DestinationPath()), body);
}

}  // namespace

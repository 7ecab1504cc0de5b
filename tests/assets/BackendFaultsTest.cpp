// Downloads from the backend under its faults: error statuses, connections dropped mid-body,
// announced lengths that are wrong, a stalled answer and a trickled one, and the backend
// offline. A failed download never leaves a partial file, and an older cached version stays
// as it was.

#include <gtest/gtest.h>

#include "AssetsTestSupport.h"
#include "assets/AssetsRequestStatusCode.h"
#include "assets/Cache.h"
#include "support/BackendFixture.h"

using Talvane::Assets::AssetsRequestStatusCode;
using Talvane::Assets::Cache;
using Talvane::Assets::ITextureRequest;
using json = nlohmann::json;

namespace {

class BackendFaultsTest : public AssetsTest::AssetsFixture {
protected:
    void SetUp() override {
        AssetsFixture::SetUp();
        png = AssetsTest::PngBytes(64, 64, root);
        backend.WriteContent("assets/images/big.png", png);
        ASSERT_TRUE(Platform::ServiceEndpoints::UseBackend(backend.url()));
        // The stall time-out counts from the request's start: two seconds leave a loaded
        // machine (or a sanitizer build) time to send the first bytes.
        WriteAssetsConfig(
            {{"timeout", 2000},
             {"resources",
              json::array({{{"identifier", "big"},
                            {"defaultVariant",
                             {{"serverRelativePath", "images/big.png"}, {"requiredVersion", 2}}}},
                           {{"identifier", "badges"},
                            {"defaultVariant",
                             {{"serverRelativePath", "bundles/badges.bundle"},
                              {"resourceName", "badges"}}}}})}});
        // Version 1 is cached; the configuration wants version 2.
        FoundationTest::WriteFile(DataFile("AssetBundles/big.png"), "version one");
        FoundationTest::WriteFile(DataFile("AssetBundles/big.meta"),
                                  R"({"fileVersion": 1, "fileExtension": ".png"})");
        StartService();
    }
    std::shared_ptr<ITextureRequest> LoadBig() {
        auto request = assets().LoadTexture("big");
        EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        return request;
    }
    void ExpectOldVersionKept() {
        EXPECT_TRUE(PumpUntil([&] {
            return CacheFiles() ==
                   std::vector<std::string>{"AssetBundles/big.meta", "AssetBundles/big.png"};
        })) << ::testing::PrintToString(CacheFiles());
        EXPECT_EQ(Cache::GetFileVersion("AssetBundles/big"), 1u);
        EXPECT_EQ(FoundationTest::ReadFile(DataFile("AssetBundles/big.png")), "version one");
    }

    BillowTest::BackendFixture backend;
    std::string png;
};

TEST_F(BackendFaultsTest, FailuresReportTheirStatusAndLeaveTheCacheAsItWas) {
    const std::pair<const char*, int32_t> cases[] = {
        {"status=404", AssetsRequestStatusCode::BadWebRequest},
        {"status=402", AssetsRequestStatusCode::BadWebRequest},
        {"status=500", AssetsRequestStatusCode::ServerError},
        {"status=503", AssetsRequestStatusCode::ServerError},
        {"drop_after_bytes=200", AssetsRequestStatusCode::ServerError},
        {"content_length_delta=500", AssetsRequestStatusCode::ServerError},
        {"latency_ms=4000", AssetsRequestStatusCode::UnknownError},  // stalled: timed out
    };
    for (auto [fault, status] : cases) {
        SCOPED_TRACE(fault);
        backend.SetFault(std::string("assets:") + fault);
        auto request = LoadBig();
        EXPECT_FALSE(request->IsSuccessful());
        EXPECT_EQ(request->StatusCode(), status) << request->Error();
        EXPECT_FALSE(request->Error().empty());
        EXPECT_EQ(request->LoadedTexture(), nullptr);
        ExpectOldVersionKept();
        backend.ClearFaults();
    }
    backend.SetOffline(true);
    auto offline = LoadBig();
    EXPECT_EQ(offline->StatusCode(), AssetsRequestStatusCode::BadWebRequest) << offline->Error();
    ExpectOldVersionKept();
    backend.SetOffline(false);

    auto recovered = LoadBig();
    EXPECT_TRUE(recovered->IsSuccessful()) << recovered->Error();
    EXPECT_EQ(Cache::GetFileVersion("AssetBundles/big"), 2u);
}

TEST_F(BackendFaultsTest, ATrickleThatKeepsComingIsNotCutByTheTimeOut) {
    // About 2.5 s for the body, with two seconds of time-out: it fails only without progress.
    backend.SetFault("assets:trickle_bytes_per_second=" + std::to_string(png.size() * 2 / 5));
    std::vector<float> progress;
    auto request = assets().LoadTexture(
        "big", std::nullopt, {}, [&](ITextureRequest& r) { progress.push_back(r.Progress()); });
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_TRUE(request->IsSuccessful()) << request->Error();
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST_F(BackendFaultsTest, ABodyCutShortWithItsLengthIsCaughtWhenItLoadsAndDownloadedAgain) {
    // The server announces less and sends that much: the transfer looks whole, the bundle's
    // digests do not match.
    backend.SetFault("assets:content_length_delta=-40,times=1");
    auto first = assets().LoadBundle("badges");
    ASSERT_TRUE(PumpUntil([&] { return first->IsDone(); }));
    EXPECT_EQ(first->StatusCode(), AssetsRequestStatusCode::ResourceLoadFailed);
    EXPECT_FALSE(assets().IsResourceUpToDate("badges")) << "the damaged file is not kept";
    auto second = assets().LoadBundle("badges");
    ASSERT_TRUE(PumpUntil([&] { return second->IsDone(); }));
    EXPECT_TRUE(second->IsSuccessful()) << second->Error();
}

}  // namespace

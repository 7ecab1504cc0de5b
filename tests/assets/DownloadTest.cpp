// Downloads into the cache from a server on loopback: statuses, content types, loading what
// arrived, sharing, the "already downloading" rule, cancel, time-out and tear-down.

#include <gtest/gtest.h>

#include "AssetsTestSupport.h"
#include "assets/AssetsRequestStatusCode.h"
#include "assets/AssetsUtility.h"
#include "assets/Cache.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"

using Engine::LogLevel;
using FoundationTest::WriteFile;
using Talvane::Assets::AssetsRequestStatusCode;
using Talvane::Assets::AssetsUtility;
using Talvane::Assets::IAssetFileDownloadRequest;
using Talvane::Assets::IAssetRequest;
using Talvane::Assets::IBundleRequest;
using Talvane::Assets::ITextureRequest;
using json = nlohmann::json;

namespace {

// What a download reported.
struct Outcome {
    // Counters and not flags, so that a callback that comes twice shows up as 2.
    int succeeded = 0, failed = 0;
    std::shared_ptr<IAssetFileDownloadRequest> request;
    bool done() const { return succeeded + failed > 0; }
};

// Runs the service against a loopback file server with a handful of small files. SetUp only fills
// the server; each test calls Start itself, because some need their own configuration or files in
// the cache before the service starts.
class DownloadTest : public AssetsTest::AssetsFixture {
protected:
    void SetUp() override {
        AssetsFixture::SetUp();
        // Width and height differ, so a decoder that swapped them would be noticed.
        png = AssetsTest::PngBytes(8, 4, root);
        server.Put("promo.mp4", "not really a video", "video/mp4");
        server.Put("ok.png", png, "image/png");
        server.Put("redirected.png", png, "image/png");
        // Served as a PNG but holding text: the download succeeds and only the decoding fails.
        server.Put("broken.png", "not an image", "image/png");
        server.Put("page.html", "<p>hi</p>", "text/html; charset=utf-8");
        server.Put("logo.png", png, "image/png");
        server.Put("gifts.bundle", AssetsTest::BundleBytes("gifts", png));
    }
    // Adds the server's address to the given node and, unless the test brings its own resources,
    // two configured ones: "logo", which requires version 2, and "gifts", which states no version.
    // The relative paths are looked up below /files, where the server counts its hits.
    void Start(json node = json::object()) {
        node["serverConfig"] = {{"url", server.Url("/files")}};
        if (!node.contains("resources"))
            node["resources"] = json::array(
                {{{"identifier", "logo"},
                  {"defaultVariant", {{"serverRelativePath", "logo.png"}, {"requiredVersion", 2}}}},
                 {{"identifier", "gifts"},
                  {"defaultVariant",
                   {{"serverRelativePath", "gifts.bundle"}, {"resourceName", "gifts"}}}}});
        WriteAssetsConfig(node);
        StartService();
    }
    // The callbacks share ownership of the outcome, so a late report still has somewhere to go.
    // The returned reference stays good while `outcomes` grows, because the vector moves pointers
    // and not the outcomes. A callback may run before this returns, as it does for a cached file.
    Outcome& DownloadTemporary(const std::string& url, uint32_t version = 1) {
        auto outcome = std::make_shared<Outcome>();
        outcomes.push_back(outcome);
        assets().DownloadTemporaryResource(
            url, version, {},
            [outcome](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
                ++outcome->succeeded;
                outcome->request = r;
            },
            [outcome](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
                ++outcome->failed;
                outcome->request = r;
            });
        return *outcome;
    }
    std::string TempBase(const std::string& url) const {
        return AssetsUtility::GetTemporaryBaseName(url);
    }

    // Destroyed only after TearDown, so the service and the web requests are shut down while the
    // server still exists.
    AssetsTest::FileServer server;
    std::string png;
    std::vector<std::shared_ptr<Outcome>> outcomes;
};

TEST_F(DownloadTest, HttpStatusesMapToAssetStatusesAndFailuresLeaveNoFile) {
    Start();
    struct Case {
        std::string url;
        int32_t status;  // assets status; 0 is success
    };
    // Client errors, a refused connection and a scheme other than HTTP all give BadWebRequest,
    // while 500 and 503 give ServerError. The redirect counts as a success because it is followed
    // to redirected.png.
    const Case cases[] = {
        {server.FileUrl("ok.png"), AssetsRequestStatusCode::Success},
        {server.Url("/redirect"), AssetsRequestStatusCode::Success},
        {server.FileUrl("missing.png"), AssetsRequestStatusCode::BadWebRequest},
        {server.Url("/status/404"), AssetsRequestStatusCode::BadWebRequest},
        {server.Url("/status/402"), AssetsRequestStatusCode::BadWebRequest},
        {server.Url("/status/500"), AssetsRequestStatusCode::ServerError},
        {server.Url("/status/503"), AssetsRequestStatusCode::ServerError},
        {"http://127.0.0.1:" + std::to_string(BillowTest::ClosedPort()) + "/x.png",
         AssetsRequestStatusCode::BadWebRequest},
        {"file:///etc/passwd", AssetsRequestStatusCode::BadWebRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Outcome& outcome = DownloadTemporary(c.url);
        ASSERT_TRUE(PumpUntil([&] { return outcome.done(); }));
        ASSERT_TRUE(outcome.request);
        EXPECT_EQ(outcome.request->StatusCode(), c.status);
        EXPECT_EQ(outcome.request->IsSuccessful(), c.status == 0);
        EXPECT_EQ(outcome.succeeded, c.status == 0 ? 1 : 0);
        // The destination path is filled in for failures too, so the same check shows that a file
        // exists after a success and none after a failure.
        EXPECT_EQ(std::filesystem::exists(outcome.request->DestinationPath()), c.status == 0);
        if (c.status != 0) {
            EXPECT_FALSE(outcome.request->Error().empty());
        }
    }
    // Only the two successes are cached, each with its meta file.
    EXPECT_EQ(CacheFiles().size(), 4u);
}

TEST_F(DownloadTest, ContentTypesGiveFileNamesAndASecondRequestFindsTheFile) {
    Start();
    struct Case {
        const char* file;
        const char* extension;
    };
    // The content type decides the extension, not the URL: page.html is served with a charset
    // parameter that must not get in the way, and the bundle's application/octet-stream gives no
    // extension at all, although its URL ends in ".bundle".
    for (const Case c :
         {Case{"promo.mp4", ".mp4"}, Case{"page.html", ".html"}, Case{"gifts.bundle", ""}}) {
        SCOPED_TRACE(c.file);
        const std::string url = server.FileUrl(c.file);
        Outcome& first = DownloadTemporary(url, 2);
        ASSERT_TRUE(PumpUntil([&] { return first.done(); }));
        ASSERT_EQ(first.succeeded, 1) << first.request->Error();
        const std::string base = TempBase(url);
        EXPECT_EQ(first.request->DestinationPath(), DataFile(base + c.extension));
        EXPECT_TRUE(DataFileExists(base + ".meta"));
        auto meta = Talvane::Assets::Cache::LoadFileMeta(base + ".meta");
        ASSERT_TRUE(meta);
        // The version is the one the caller passed, as the server sends none.
        EXPECT_EQ(meta->fileVersion, 2u);
        EXPECT_EQ(meta->url, url);

        // No frames are run here: the success callback has to come from inside the call, and the
        // hit count stays at 1.
        Outcome& second = DownloadTemporary(url, 2);
        EXPECT_EQ(second.succeeded, 1) << "answered from the cache at once";
        EXPECT_EQ(server.Hits(c.file), 1);
        EXPECT_EQ(second.request->DestinationPath(), first.request->DestinationPath());
    }
    // Pins the form of the name: the file name without its extension, then a hash of the whole
    // URL, which keeps files of the same name from different addresses apart.
    EXPECT_EQ(TempBase(server.FileUrl("promo.mp4")),
              "Temp/promo_" + std::to_string(AssetsUtility::UrlHash(server.FileUrl("promo.mp4"))));
}

TEST_F(DownloadTest, TemporaryTexturesAreDecodedFromTheSavedFile) {
    Start();
    auto good = assets().LoadTemporaryTexture(server.FileUrl("ok.png"), 1);
    auto bad = assets().LoadTemporaryTexture(server.FileUrl("broken.png"), 1);
    ASSERT_TRUE(PumpUntil([&] { return good->IsDone() && bad->IsDone(); }));
    ASSERT_TRUE(good->IsSuccessful()) << good->Error();
    EXPECT_EQ(good->LoadedTexture()->width(), 8);
    EXPECT_EQ(good->LoadedTexture()->height(), 4);
    // The path ends in the extension of the cached file, which shows that the texture came from
    // disk and not from the bytes in memory.
    EXPECT_TRUE(good->LoadedTexture()->path().ends_with(".png"));
    EXPECT_FALSE(bad->IsSuccessful());
    // The transfer itself was fine, so the status blames the loading and not the server.
    EXPECT_EQ(bad->StatusCode(), AssetsRequestStatusCode::ResourceLoadFailed);
    EXPECT_EQ(bad->Error(),
              "Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
    EXPECT_EQ(bad->LoadedTexture(), nullptr);
}

TEST_F(DownloadTest, BundlesLoadIntoTheAssetDatabaseOnce) {
    Start();
    auto first = assets().LoadTemporaryBundle(server.FileUrl("gifts.bundle"), 1);
    ASSERT_TRUE(PumpUntil([&] { return first->IsDone(); }));
    ASSERT_TRUE(first->IsSuccessful()) << first->Error();
    auto material = first->Bundle()->LoadAsset<Engine::Material>("remote/gifts.material.json");
    ASSERT_TRUE(material);
    // The material names its image by path, "remote/gifts.png", which lies in the same bundle; the
    // width of 8 shows that this very image was found.
    auto texture = material->GetTexture("_BaseMap");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 8);

    // The cached file again, while the bundle is loaded.
    auto second = assets().LoadTemporaryBundle(server.FileUrl("gifts.bundle"), 1);
    ASSERT_TRUE(PumpUntil([&] { return second->IsDone(); }));
    EXPECT_FALSE(second->IsSuccessful());
    // The file comes from the cache, as the hit count below confirms; what fails is loading a
    // bundle that is still loaded.
    EXPECT_EQ(second->StatusCode(), AssetsRequestStatusCode::ResourceLoadFailed);
    EXPECT_EQ(second->Error(),
              "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.");
    EXPECT_EQ(server.Hits("gifts.bundle"), 1);

    // Unloading takes the bundle's assets out of the database, and that is what lets the same
    // content load again below.
    first->Bundle()->Unload(true);
    EXPECT_FALSE(Engine::AssetDatabase::Exists("remote/gifts.material.json"));
    auto third = assets().LoadBundle("gifts");  // configured: downloaded into its own place
    ASSERT_TRUE(PumpUntil([&] { return third->IsDone(); }));
    EXPECT_TRUE(third->IsSuccessful()) << third->Error();
    EXPECT_TRUE(DataFileExists("AssetBundles/gifts"));
}

TEST_F(DownloadTest, RequestsForOneTemporaryFileShareItsDownload) {
    Start();
    // Keeps the first transfer open so that all three requests overlap; otherwise the later ones
    // could be answered from the cache and prove nothing about sharing.
    server.Hold(true);
    const std::string url = server.FileUrl("ok.png");
    int ended = 0;
    auto a = assets().LoadTemporaryTexture(url, 1, [&](ITextureRequest&) { ++ended; });
    auto b = assets().LoadTemporaryTexture(url, 1, [&](ITextureRequest&) { ++ended; });
    Outcome& c = DownloadTemporary(url);
    // The server counts a hit before it starts to wait, so this holds as soon as the shared
    // request has arrived.
    ASSERT_TRUE(PumpUntil([&] { return server.Hits("ok.png") == 1; }));
    // One of the three lets go: the others keep the download.
    b->CancelDownload();
    EXPECT_EQ(b->StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    server.Hold(false);
    ASSERT_TRUE(PumpUntil([&] { return a->IsDone() && c.done(); }));
    EXPECT_TRUE(a->IsSuccessful()) << a->Error();
    EXPECT_EQ(c.succeeded, 1);
    EXPECT_EQ(server.Hits("ok.png"), 1);
    // Extra frames give a second callback the chance to show itself. The expected 2 are the
    // success of `a` and the cancel of `b`; `c` keeps its own count.
    RunFrames(5);
    EXPECT_EQ(ended, 2);
}

// A configured resource is stricter than a temporary file: while its variant downloads, a further
// request is not joined to the transfer but refused at once, without a frame being run. The
// running request is not disturbed by the refusals.
TEST_F(DownloadTest, AVariantDownloadsOnceAtATime) {
    Start();
    server.Hold(true);
    int firstEnded = 0;
    auto first = assets().LoadTexture("logo", [&](ITextureRequest&) { ++firstEnded; });
    EXPECT_TRUE(assets().IsDownloadingResource("logo"));
    EXPECT_EQ(assets().GetCurrentDownloadRequest("logo"), first);
    auto second = assets().LoadTexture("logo");
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(second->StatusCode(), AssetsRequestStatusCode::AlreadyDownloading);
    EXPECT_EQ(second->Error(),
              "Another request is already downloading the resource variant. Check if any request "
              "is downloading the variant before starting the download. ");
    // The outcome lives in `outcomes` and not on the stack, so the callback's reference stays
    // valid for the rest of the test.
    Outcome& third = outcomes.emplace_back(std::make_shared<Outcome>()).operator*();
    assets().DownloadResource("logo", {}, {}, [&](const auto& r) {
        ++third.failed;
        third.request = r;
    });
    EXPECT_EQ(third.failed, 1);
    EXPECT_EQ(third.request->StatusCode(), AssetsRequestStatusCode::AlreadyDownloading);

    server.Hold(false);
    ASSERT_TRUE(PumpUntil([&] { return first->IsDone(); }));
    EXPECT_TRUE(first->IsSuccessful()) << first->Error();
    EXPECT_FALSE(assets().IsDownloadingResource("logo"));
    EXPECT_TRUE(assets().IsResourceUpToDate("logo"));
    EXPECT_EQ(firstEnded, 1);
    // Recorded with the extension its content type gave, and found again under the cache path.
    EXPECT_TRUE(DataFileExists("AssetBundles/logo.png"));
    EXPECT_EQ(assets().GetCachedResourcePath("logo"), DataFile("AssetBundles/logo.png"));
    // Done on return, with no frames run, because version 2 is now cached and is the version
    // required.
    auto cached = assets().LoadTexture("logo");
    EXPECT_TRUE(cached->IsSuccessful());
    EXPECT_EQ(server.Hits("logo.png"), 1);
    // Removes the file together with its meta, so nothing of the entry is left.
    assets().DeleteCachedResource("logo");
    EXPECT_TRUE(CacheFiles().empty());
}

// The older location is named after the server path, the new one after the identifier. The meta's
// version 2 meets the required 2, so moving is enough and the server is not asked. The old meta
// records an empty extension, which is why the moved file is plain "brand" and not "brand.png".
TEST_F(DownloadTest, FileAtTheOlderLocationIsMovedNotDownloaded) {
    WriteFile(DataFile("AssetBundles/logo.png"), png);
    WriteFile(DataFile("AssetBundles/logo.png.meta"), R"({"fileVersion": 2, "fileExtension": ""})");
    Start({{"resources",
            json::array({{{"identifier", "brand"},
                          {"defaultVariant",
                           {{"serverRelativePath", "/logo.png"}, {"requiredVersion", 2}}}}})}});
    auto request = assets().LoadTexture("brand");
    EXPECT_TRUE(request->IsSuccessful()) << request->Error();
    EXPECT_EQ(server.Hits("logo.png"), 0);
    EXPECT_EQ(CacheFiles(),
              (std::vector<std::string>{"AssetBundles/brand", "AssetBundles/brand.meta"}));
    EXPECT_TRUE(console.Has(LogLevel::Info, "Moving resource \"brand\" to the new path..."));
}

// Ends three running requests in three ways: through the request itself, through the service by
// identifier, and by deinitializing the service. Each must report exactly once, whatever arrives
// later.
TEST_F(DownloadTest, CancelAndTearDownEndEveryRequestOnce) {
    Start();
    server.Hold(true);
    int ended = 0;
    auto texture = assets().LoadTemporaryTexture(server.FileUrl("ok.png"), 1,
                                                 [&](ITextureRequest&) { ++ended; });
    auto bundle = assets().LoadBundle("gifts", [&](IBundleRequest&) { ++ended; });
    Outcome download;
    assets().DownloadResource(
        "logo", {}, [&](const auto&) { ++download.succeeded; },
        [&](const auto& r) {
            ++download.failed;
            download.request = r;
        });
    // Waits until all three have reached the server, so that each cancel below hits a transfer
    // that is really under way.
    ASSERT_TRUE(PumpUntil([&] {
        return server.Hits("ok.png") + server.Hits("gifts.bundle") + server.Hits("logo.png") == 3;
    }));
    texture->CancelDownload();
    EXPECT_EQ(texture->StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    EXPECT_EQ(texture->Error(), "Client closed the request.");
    // Cancelling the request calls back before it returns, so no frame is needed.
    EXPECT_EQ(ended, 1);
    assets().CancelDownload("logo");
    EXPECT_FALSE(assets().IsDownloadingResource("logo"));
    // Cancelling by identifier frees the resource at once, but the failure callback may need
    // frames to arrive. Its status is WebRequestCanceled, unlike the ClientClosedRequest of a
    // request that was cancelled itself.
    ASSERT_TRUE(PumpUntil([&] { return download.done(); }));
    EXPECT_EQ(download.failed, 1);
    EXPECT_EQ(download.request->StatusCode(), AssetsRequestStatusCode::WebRequestCanceled);

    service->Deinitialize();
    EXPECT_EQ(bundle->StatusCode(), AssetsRequestStatusCode::ClientClosedRequest);
    service.reset();  // as the registry drops it at shut-down: late reports find no service
    RunFrames(10);
    // One for the texture and one for the bundle, which Deinitialize ended; the late frames add
    // nothing.
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(download.succeeded + download.failed, 1);
    texture->CancelDownload();  // done: only warns
    EXPECT_TRUE(console.Has(LogLevel::Warning,
                            "Cannot cancel request which is currently not downloading file."));
    server.Hold(false);
    // Polled, since temporary files may still be on their way out when the requests have already
    // ended.
    EXPECT_TRUE(PumpUntil([&] { return CacheFiles().empty(); }))
        << ::testing::PrintToString(CacheFiles());
}

TEST_F(DownloadTest, StalledTransferTimesOutInRealTimeAndFinishesOnce) {
    // The time-out is in milliseconds, so one second. The held server sends nothing, and without
    // progress the request runs into it.
    Start({{"timeout", 1000}});
    server.Hold(true);
    Engine::Time::SetTimeScale(0.0f);  // game time stands still; the time-out does not
    int ended = 0;
    auto request = assets().LoadTemporaryTexture(server.FileUrl("ok.png"), 1,
                                                 [&](ITextureRequest&) { ++ended; });
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->Error(), "Request timed out.");
    EXPECT_EQ(request->StatusCode(), AssetsRequestStatusCode::UnknownError);
    // The transfer may still report after the time-out; the extra frames check that this does not
    // call back again.
    RunFrames(10);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(CacheFiles().empty());
    server.Hold(false);
}

}  // namespace

// The assets service without a network: configuration, start-up cleaning, the shipped copy,
// bundles in memory and the cached temporary files.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "AssetsTestSupport.h"
#include "assets/AssetsRequestStatusCode.h"
#include "assets/AssetsUtility.h"
#include "assets/Cache.h"
#include "assets/config/AssetsConfigNode.h"
#include "foundation/core/Exceptions.h"
#include "platform/ServiceEndpoints.h"

using Engine::LogLevel;
using FoundationTest::WriteFile;
using Talvane::Assets::AssetsRequestStatusCode;
using Talvane::Assets::IAssetFileDownloadRequest;
using Talvane::Assets::IBundleRequest;
using Talvane::Assets::ITextureRequest;
using json = nlohmann::json;

namespace {

// Adds helpers that prepare the cache folder and configuration on disk. Files and configuration
// have to be written before StartService when a test is about start-up, since that is when the
// configuration is read and the cache is cleaned.
class AssetsServiceTest : public AssetsTest::AssetsFixture {
protected:
    // Writes a cached entry as two files: the data under base plus extension, and the metadata
    // under base plus .meta. Temp/week_1 with .mp4 gives Temp/week_1.mp4 and Temp/week_1.meta, so
    // the extension is found only inside the metadata.
    void PutCached(const std::string& base, uint32_t version, const std::string& body = "x",
                   const std::string& extension = "") {
        WriteFile(DataFile(base + extension), body);
        WriteFile(DataFile(base + ".meta"),
                  json{{"fileVersion", version}, {"fileExtension", extension}}.dump());
    }
    // Sets the last access time of a data file `days` ago.
    void UsedDaysAgo(const std::string& relative, int days) {
        // Only the access time changes; UTIME_OMIT leaves the modification time as it was. For 8
        // days the time is set back 691200 seconds.
        timespec times[2] = {{::time(nullptr) - days * 24 * 3600, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, DataFile(relative).c_str(), times, 0), 0);
    }
    // With the defaults, a resource has no named variants and an empty default one, which is
    // enough for lookups by identifier alone.
    static json Resource(const std::string& id, json variants = json::array(),
                         json defaultVariant = json::object()) {
        return {{"identifier", id}, {"variants", variants}, {"defaultVariant", defaultVariant}};
    }
};

TEST_F(AssetsServiceTest, MissingNodeGivesDefaultsAndEmptiesTheConfiguredCache) {
    // The configuration is valid JSON but has no assets section, so start-up has to fall back to
    // defaults instead of failing.
    WriteConfig(R"({"servicesFacade": {}})");
    PutCached("AssetBundles/leftover", 1);
    // Lies one folder deeper, so the cleaning must go down into subfolders.
    PutCached("AssetBundles/old/nested", 2);
    StartService();
    const auto& node = *service->configNode();
    EXPECT_EQ(node.timeout, 60000);
    EXPECT_EQ(node.temporaryResourcesRetention, 7);
    EXPECT_TRUE(node.resources.empty());
    EXPECT_TRUE(console.Has(
        LogLevel::Info, "Could not find property tree data under CoreAssets. Defaulting values!"));
    // Nothing is configured, so both entries go, and their .meta files with them.
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_TRUE(console.Has(
        LogLevel::Info, "Removed undefined assets resource from the cache: AssetBundles/leftover"));
}

// Covers both clean-ups in one start. Files under AssetBundles are kept by matching configured
// locations, while files under Temp are kept by how recently they were read. The configuration
// sets no retention, so the default of 7 days applies: 8 days is too old and 6 is kept.
TEST_F(AssetsServiceTest, StartUpKeepsConfiguredFilesAndRecentTemporaryOnes) {
    WriteAssetsConfig(
        {{"resources", json::array({Resource("skins", json::array({{{"identifier", "hd"}},
                                                                   {{"identifier", "sd"}}})),
                                    Resource("logo", json::array(),
                                             {{"serverRelativePath", "/images/logo_v1.png"}})})}});
    PutCached("AssetBundles/skins/hd", 1);
    PutCached("AssetBundles/skins/sd", 1);
    PutCached("AssetBundles/skins/xl", 1);            // not a configured variant
    PutCached("AssetBundles/images/logo_v1.png", 1);  // the older location of "logo"
    PutCached("Temp/week_1", 1, "x", ".mp4");
    PutCached("Temp/days_2", 1, "x", ".png");
    // Set after the files are written and before the service starts. Only the data file is aged,
    // yet week_1.meta must disappear as well, so the metadata follows its data file.
    UsedDaysAgo("Temp/week_1.mp4", 8);
    UsedDaysAgo("Temp/days_2.png", 6);
    StartService();
    // The logo is kept at the path built from its serverRelativePath, not from its identifier, and
    // skins/xl is gone because only hd and sd are variants.
    EXPECT_EQ(CacheFiles(),
              (std::vector<std::string>{
                  "AssetBundles/images/logo_v1.png", "AssetBundles/images/logo_v1.png.meta",
                  "AssetBundles/skins/hd", "AssetBundles/skins/hd.meta", "AssetBundles/skins/sd",
                  "AssetBundles/skins/sd.meta", "Temp/days_2.meta", "Temp/days_2.png"}));
    EXPECT_TRUE(console.Has(
        LogLevel::Info, "Removed unused assets temporary file from the cache: Temp/week_1.mp4"));
    EXPECT_TRUE(DataFileExists("Temp")) << "temporary clean-up keeps its folder";
}

TEST_F(AssetsServiceTest, NamesAreLookedUpExactly) {
    WriteAssetsConfig(
        {{"resources", json::array({Resource("skins", json::array({{{"identifier", "hd"}},
                                                                   {{"identifier", "sd"}}})),
                                    Resource("logo")})}});
    StartService();
    // Returns the text of the argument error so that messages can be compared directly. The
    // fallback text matches none of the expected messages, so a call that does not throw fails its
    // check, and an exception of another type escapes and fails the test.
    auto message = [](auto&& call) {
        try {
            call();
        } catch (const Talvane::ArgumentException& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    // Differs from the configured name only in its first letter, which shows that lookups are
    // case-sensitive.
    EXPECT_EQ(message([&] { assets().IsResourceUpToDate("Skins"); }),
              "Could not find resource named \"Skins\" in Assets config.");
    // Fails because no default variant has been registered yet; the two calls further down change
    // that.
    EXPECT_EQ(message([&] { assets().IsResourceUpToDate("skins"); }),
              "Resource with identifier \"skins\" contains at least one variant. None from default "
              "variants were found. Use GetVariant with variantName instead.");
    EXPECT_EQ(message([&] { assets().IsResourceUpToDate("skins", "xl"); }),
              "Variant with identifier \"xl\" does not exist in \"skins\" resource.");
    // Registered first although skins has no such variant. The lookup must pass over it and settle
    // on sd, so the cached path ends in skins/sd. A resource without variants, such as logo, gets
    // no variant part in its path.
    assets().AddDefaultVariant("xl");
    assets().AddDefaultVariant("sd");
    EXPECT_EQ(assets().GetCachedResourcePath("skins"), DataFile("AssetBundles/skins/sd"));
    EXPECT_EQ(assets().GetCachedResourcePath("logo"), DataFile("AssetBundles/logo"));
    Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::Assets, "");
    EXPECT_EQ(message([&] { assets().LoadTexture("logo"); }), "Server url cannot be empty.");

    // Cancelling something that is not being downloaded only logs a warning, and the message names
    // the variant when one was given.
    assets().CancelDownload("logo");
    assets().CancelDownload("skins", "hd");
    EXPECT_TRUE(console.Has(LogLevel::Warning,
                            "There is no asset download request being active "
                            "for the resource: logo."));
    EXPECT_TRUE(console.Has(LogLevel::Warning,
                            "There is no asset download request being active "
                            "for the resource: skins with variant hd."));
}

// Each row sets up to three sources for the server address. The variant's own address wins even
// over a backend, as the last row shows, and a backend wins over the node's address, as the fourth
// row shows.
TEST_F(AssetsServiceTest, ServerIsTheVariantsOwnThenTheNodesUnlessPointedElsewhere) {
    using Platform::ServiceEndpoints;
    struct Case {
        const char* custom;
        const char* node;
        const char* backend;
        // The relative path starts with a slash and some addresses end with one, as in the first
        // row; the joined result must have a single slash there.
        const char* expected;
    };
    const Case cases[] = {
        {"https://own.example.com/", "https://cdn.example.com", "",
         "https://own.example.com/x.png"},
        {"", "https://cdn.example.com/", "", "https://cdn.example.com/x.png"},
        {"", "", "", "https://assets.billow-services.invalid/assets/x.png"},
        {"", "https://cdn.example.com", "http://127.0.0.1:9", "http://127.0.0.1:9/assets/x.png"},
        {"https://own.example.com", "", "http://127.0.0.1:9", "https://own.example.com/x.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.custom) + " | " + c.node + " | " + c.backend);
        // Clears the backend set by an earlier row, which would otherwise decide the address in
        // this one.
        ServiceEndpoints::Reset();
        // Tests the first character, so a row with no backend leaves the endpoints as Reset left
        // them.
        if (*c.backend) {
            ASSERT_TRUE(ServiceEndpoints::UseBackend(c.backend));
        }
        WriteAssetsConfig({{"serverConfig", {{"url", c.node}}},
                           {"resources", json::array({Resource(
                                             "x", json::array(),
                                             {{"serverRelativePath", "/x.png"},
                                              {"customServerConfig", {{"url", c.custom}}}})})}});
        StartService();
        const auto& variant = service->configNode()->FindResource("x").GetVariant();
        // Asked for before Deinitialize, since the variant comes from the running service's
        // configuration.
        EXPECT_EQ(service->GetRemoteUrl(variant), c.expected);
        // Ends this round so that the next row starts the service again with its own
        // configuration.
        service->Deinitialize();
    }
}

// The resource requires version 2. A shipped version of 1 is too old and the resource counts as
// out of date. A shipped version of 3 is enough, so the load is served from the shipped copy, with
// a warning that it is newer than needed.
TEST_F(AssetsServiceTest, ShippedCopyIsUsedOnlyWhenItsVersionIsEnough) {
    // The picture is 4 wide and 2 high; finding the width of 4 again later proves that this very
    // file was decoded.
    const std::string png = AssetsTest::PngBytes(4, 2, root);
    WriteFile(root + "/content/StreamingAssets/Remote/logo.png", png);
    for (int shipped : {1, 3}) {
        SCOPED_TRACE("shipped version " + std::to_string(shipped));
        WriteAssetsConfig(
            {{"resources", json::array({Resource("logo", json::array(),
                                                 {{"requiredVersion", 2},
                                                  {"streamingAssetsPath", "Remote/logo.png"},
                                                  {"versionInStreamingAssets", shipped}})})}});
        StartService();
        EXPECT_EQ(assets().IsResourceUpToDate("logo"), shipped == 3);
        if (shipped == 3) {
            int ended = 0;
            auto request = assets().LoadTexture("logo", [&](ITextureRequest&) { ++ended; });
            // No frame is run after the call, so the load from the shipped copy has to finish
            // inside it, callback included.
            ASSERT_TRUE(request->IsDone());
            EXPECT_TRUE(request->IsSuccessful());
            EXPECT_EQ(request->LoadedTexture()->width(), 4);
            EXPECT_EQ(ended, 1);
            EXPECT_TRUE(console.Has(LogLevel::Warning,
                                    "Resource \"logo\" version in streaming assets is higher than "
                                    "required."));
            EXPECT_TRUE(
                console.Has(LogLevel::Info, "Loading resource \"logo\" from streaming assets..."));
        }
        service->Deinitialize();
    }
}

TEST_F(AssetsServiceTest, BundleAlreadyInMemoryFinishesAtOnce) {
    std::string error;
    // Loaded before the service starts and held until the test ends. Its name, gifts, is the same
    // as the configured resourceName.
    auto bundle = Engine::AssetBundle::LoadFromMemory(
        AssetsTest::BundleBytes("gifts", AssetsTest::PngBytes(2, 2, root)), &error);
    ASSERT_TRUE(bundle) << error;
    WriteAssetsConfig(
        {{"resources", json::array({Resource("gifts", json::array(),
                                             {{"resourceName", "gifts"},
                                              {"serverRelativePath", "gifts.bundle"}})})}});
    StartService();
    int ended = 0;
    auto request = assets().LoadBundle("gifts", [&](IBundleRequest&) { ++ended; });
    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsSuccessful());
    // The request must hand back the very bundle loaded above, not a second copy, and the empty
    // cache below shows that nothing was stored on the way.
    EXPECT_EQ(request->Bundle(), bundle);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(CacheFiles().empty());
    EXPECT_TRUE(console.Has(LogLevel::Info, "Loading asset bundle \"gifts\" from memory..."));
}

TEST_F(AssetsServiceTest, CachedTemporaryFileNeedsNoDownload) {
    WriteAssetsConfig(json::object());
    StartService();
    // An address nothing answers: any download attempt would fail.
    const std::string url =
        "http://127.0.0.1:" + std::to_string(BillowTest::ClosedPort()) + "/ads/promo.mp4";
    // Taken from the service's own naming helper, so the files written by hand land where the
    // service looks for this address.
    const std::string base = Talvane::Assets::AssetsUtility::GetTemporaryBaseName(url);
    WriteFile(DataFile(base + ".mp4"), "video");
    WriteFile(DataFile(base + ".meta"),
              json{{"fileVersion", 3}, {"fileExtension", ".mp4"}, {"url", url}}.dump());
    int succeeded = 0;
    // The cached file has version 3 and the call asks for 2, so it is good enough both times. The
    // count is checked without running a frame, so the success callback has to come during the
    // call itself.
    for (int i = 0; i < 2; ++i)
        assets().DownloadTemporaryResource(
            url, 2, {},
            [&](const std::shared_ptr<IAssetFileDownloadRequest>& r) {
                ++succeeded;
                EXPECT_EQ(r->DestinationPath(), DataFile(base + ".mp4"));
            },
            [](const auto&) { ADD_FAILURE() << "no download expected"; });
    EXPECT_EQ(succeeded, 2);
    // A cached version equal to the wanted one is enough, while asking for 4 is one more than the
    // file has.
    EXPECT_TRUE(assets().IsTemporaryResourceUpToDate(url, 3));
    EXPECT_FALSE(assets().IsTemporaryResourceUpToDate(url, 4));
    EXPECT_EQ(assets().GetCachedTemporaryResourcePath(url), DataFile(base + ".mp4"));

    // The same name and hash recorded for another address is not this one's file.
    WriteFile(DataFile(base + ".meta"),
              json{{"fileVersion", 3}, {"fileExtension", ".mp4"}, {"url", url + "x"}}.dump());
    // Version 3 would satisfy the 1 asked for here, so the false comes from the recorded address
    // alone.
    EXPECT_FALSE(assets().IsTemporaryResourceUpToDate(url, 1));
    EXPECT_EQ(assets().GetCachedTemporaryResourcePath(url), std::nullopt);

    // The last callback is called with a null request when the address is rejected, so a handler
    // must not use the request without checking it.
    assets().DownloadTemporaryResource("", 1, {}, {}, [&](const auto& r) {
        EXPECT_EQ(r, nullptr);
        ++succeeded;
    });
    // Two successes from the loop plus this one failure callback, which shares the counter to
    // prove that it ran exactly once.
    EXPECT_EQ(succeeded, 3);
    EXPECT_TRUE(console.Has(LogLevel::Error, "Invalid url ``."));
}

}  // namespace

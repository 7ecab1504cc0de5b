// Cache names made from URLs and configuration, and the meta record.

#include <gtest/gtest.h>

#include <set>

#include "assets/AssetMetadata.h"
#include "assets/AssetsUtility.h"
#include "assets/config/AssetsResource.h"
#include "foundation/core/Exceptions.h"

using Talvane::Assets::AssetMetadata;
using Talvane::Assets::AssetsUtility;

TEST(TemporaryNames, StayInsideTheCacheFolderWhateverTheUrl) {
    struct Case {
        const char* url;
        const char* name;  // the part of the file name taken from the URL
    };
    // The name is the last path segment without query, fragment or extension, with a backslash
    // counting as a separator too. Each byte that is not allowed becomes one underscore:
    // "..%2F..%2Fsecret.png" loses ".png", then its dots and percent signs turn into
    // "___2F___2Fsecret", and a two-byte accented letter gives two underscores. Replacing the dot
    // in "x.part-1-2" also keeps a URL from producing a name that looks like an unfinished
    // download.
    const Case cases[] = {
        {"https://cdn.example.com/ads/promo.mp4", "promo"},
        {"https://cdn.example.com/ads/promo.mp4?token=a/b#frag", "promo"},
        {"https://cdn.example.com/../../etc/passwd", "passwd"},
        {"https://cdn.example.com/a/..%2F..%2Fsecret.png", "___2F___2Fsecret"},
        {"https://cdn.example.com/a\\..\\evil.png", "evil"},
        {"https://cdn.example.com/..", "_"},
        {"https://cdn.example.com/.meta", ""},
        {"https://cdn.example.com/x.part-1-2.bin", "x_part-1-2"},
        {"https://cdn.example.com/", ""},
        {"https://cdn.example.com", ""},
        {"not a url at all", "not_a_url_at_all"},
        {"https://cdn.example.com/\xC3\xA9t\xC3\xA9.gif", "__t__"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(AssetsUtility::SafeUrlFileName(c.url), c.name);
        const std::string base = AssetsUtility::GetTemporaryBaseName(c.url);
        // The hash covers the whole URL, so addresses whose name part is empty still get separate
        // files, such as "Temp/_" followed by the number.
        EXPECT_EQ(base, "Temp/" + std::string(c.name) + "_" +
                            std::to_string(AssetsUtility::UrlHash(c.url)));
        EXPECT_TRUE(AssetsUtility::IsSafeCachePath(base)) << base;
    }
    const std::string longName(300, 'n');
    EXPECT_EQ(AssetsUtility::SafeUrlFileName("https://x/" + longName + ".png").size(),
              AssetsUtility::kMaxUrlNameLength);
}

TEST(TemporaryNames, HashIsStableAndTellsAddressesApart) {
    // Stored caches depend on this value staying the same in every build (FNV-1a, 32 bits).
    EXPECT_EQ(AssetsUtility::UrlHash("https://cdn.example.com/ads/promo.mp4"), 2019073698);
    std::set<std::string> names;
    // These differ only in host, query or scheme and share the name part "promo", so the hash
    // alone keeps them apart. A repeated name makes insert report false.
    for (const char* url :
         {"https://a.example.com/promo.mp4", "https://b.example.com/promo.mp4",
          "https://a.example.com/promo.mp4?v=2", "http://a.example.com/promo.mp4"})
        EXPECT_TRUE(names.insert(AssetsUtility::GetTemporaryBaseName(url)).second) << url;
    // Plain 32-bit FNV-1a of the empty string is 2166136261, more than a signed 32-bit integer
    // holds, so a bare cast would turn negative and put a minus sign in the file name.
    for (const char* url : {"", "x", "https://cdn.example.com/\xff\xff\xff\xff"})
        EXPECT_GE(AssetsUtility::UrlHash(url), 0) << url;
}

TEST(ConfiguredNames, RefuseNamesThatLeaveTheCache) {
    using Talvane::Assets::Config::AssetsResource;
    using Talvane::Assets::Config::AssetsResourceVariant;
    struct Case {
        const char* resource;
        const char* variant;
        const char* path;  // empty: refused
    };
    // A resource identifier may contain slashes, a variant identifier may not, and an empty
    // variant adds no folder level. Names with ".meta" or ".part-" are refused as well, because
    // the cache uses those endings for its own files.
    const Case cases[] = {
        {"skins", "", "AssetBundles/skins"},
        {"skins", "hd", "AssetBundles/skins/hd"},
        {"a/b", "hd", "AssetBundles/a/b/hd"},
        {"../up", "", ""},
        {"/abs", "", ""},
        {"skins", "../../x", ""},
        {"skins", "a/b", ""},
        {"skins.meta", "", ""},
        {"", "", ""},
        {"skins", "x.part-1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.resource) + " | " + c.variant);
        AssetsResource resource;
        resource.identifier = c.resource;
        AssetsResourceVariant variant;
        variant.identifier = c.variant;
        if (*c.path) {
            EXPECT_EQ(AssetsUtility::GetVariantCachePath(resource, variant), c.path);
        } else {
            EXPECT_THROW(AssetsUtility::GetVariantCachePath(resource, variant),
                         Talvane::ArgumentException);
        }
    }
    // The older layout takes its path from the server path, dropping the leading slash. Here a
    // refusal is an empty optional rather than an exception, which value_or folds into the empty
    // expected string.
    AssetsResourceVariant old;
    for (auto [server, expected] : std::vector<std::pair<std::string, std::string>>{
             {"/bundles/skins_v2", "AssetBundles/bundles/skins_v2"},
             {"bundles/../../x", ""},
             {"bundles/x?sig=1", ""},
             {"", ""}}) {
        old.serverRelativePath = server;
        EXPECT_EQ(AssetsUtility::GetOldVariantCachePath(old).value_or(""), expected) << server;
    }
}

TEST(RemoteAddresses, JoinBaseAndRelativePath) {
    // Exactly one slash joins the two parts, whether both sides bring several or neither brings
    // one.
    EXPECT_EQ(AssetsUtility::CombineUri("https://cdn.example.com//", "//a/b.png"),
              "https://cdn.example.com/a/b.png");
    EXPECT_EQ(AssetsUtility::CombineUri("https://cdn.example.com", "a"),
              "https://cdn.example.com/a");
}

TEST(AssetMetadata, ContentTypesGiveExtensions) {
    // Matching ignores case and anything after a semicolon, but otherwise needs the whole type:
    // "image/png/../../x" gives no extension although it begins with a known one.
    const std::pair<const char*, const char*> cases[] = {
        {"video/mp4", ".mp4"},
        {"text/html", ".html"},
        {"image/png", ".png"},
        {"image/gif", ".gif"},
        {"image/jpg", ".jpg"},
        {"image/jpeg", ".jpg"},
        {"IMAGE/PNG", ".png"},
        {"text/html; charset=utf-8", ".html"},
        {"application/octet-stream", ""},
        {"", ""},
        {"image/png/../../x", ""},
    };
    for (auto [type, extension] : cases)
        EXPECT_EQ(AssetMetadata::FileExtensionForMimeType(type), extension) << type;
}

TEST(AssetMetadata, ReadsOnlyWellFormedRecords) {
    struct Case {
        const char* text;
        bool valid;
    };
    // fileVersion is required and must be an unsigned 32-bit number: 4294967295 passes, while
    // 4294967296 is refused instead of wrapping to 0. The other fields may be absent and unknown
    // keys are ignored, but a present extension must be empty or a known one, since it becomes
    // part of a file name.
    const Case cases[] = {
        {R"({"fileVersion": 3, "mimeType": "video/mp4", "fileExtension": ".mp4"})", true},
        {R"({"fileVersion": 0, "fileExtension": ""})", true},
        {R"({"fileVersion": 1, "mimeType": null, "fileExtension": ".png", "url": "u"})", true},
        {R"({"fileVersion": 4294967295})", true},
        {R"({"fileVersion": 4294967296, "fileExtension": ""})", false},
        {R"({"fileVersion": -1, "fileExtension": ""})", false},
        {R"({"fileVersion": "3", "fileExtension": ""})", false},
        {R"({"fileExtension": ".png"})", false},
        {R"({"fileVersion": 3, "fileExtension": "/../../etc"})", false},
        {R"({"fileVersion": 3, "fileExtension": ".exe"})", false},
        {R"({"fileVersion": 3, "mimeType": 7})", false},
        {R"({"fileVersion": 3, "fileExte)", false},
        {"", false},
        {"[1, 2]", false},
    };
    for (const Case& c : cases) {
        std::string why;
        auto meta = AssetMetadata::Parse(c.text, &why);
        EXPECT_EQ(meta.has_value(), c.valid) << c.text << " (" << why << ")";
        if (meta) {
            // What ToJson writes must be readable by Parse and give an equal record, including
            // those with absent or null fields.
            EXPECT_EQ(AssetMetadata::Parse(meta->ToJson()), meta) << c.text;
        }
    }
}

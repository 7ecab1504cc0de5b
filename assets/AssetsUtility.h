#pragma once
// Path rules of the asset cache and remote addresses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assets/AssetMetadata.h"

namespace Talvane::Assets {
namespace Config {
class AssetsResource;
class AssetsResourceVariant;
}  // namespace Config

class AssetsUtility {
public:
    // How many cache names a temporary file tries before it takes the first one over (each
    // taken by another address whose name and hash happen to be the same).
    static constexpr int kTemporaryNameSlots = 8;
    // Longest part of a temporary file's name taken from its URL.
    static constexpr size_t kMaxUrlNameLength = 64;

    // "AssetBundles/" + `relativePath` without leading separators.
    static std::string GetFilePathInCache(std::string_view relativePath);
    // The cache path of a configured variant: the resource's, then the variant's identifier
    // when it has one. ArgumentException when a name would leave the cache folder.
    static std::string GetVariantCachePath(const Config::AssetsResource& resource,
                                           const Config::AssetsResourceVariant& variant);
    // The older cache location of a variant ("AssetBundles/" + its server path); null when
    // that path is not a safe relative path.
    static std::optional<std::string> GetOldVariantCachePath(
        const Config::AssetsResourceVariant& variant);
    // The temporary cache path of `url` (with the recorded extension when a meta file exists,
    // which `metadata` then receives).
    static std::string GetTemporaryCachePathForUrl(const std::string& url,
                                                   std::optional<AssetMetadata>* metadata);
    // "Temp/" + the URL's file name without extension (made safe) + "_" + the URL's hash.
    static std::string GetTemporaryBaseName(const std::string& url);
    // The file name part of a URL without its extension, every character but letters, digits,
    // '-' and '_' replaced by '_', at most kMaxUrlNameLength characters.
    static std::string SafeUrlFileName(std::string_view url);
    // A 32-bit hash of the whole URL (FNV-1a), the same in every run, as its absolute value.
    static int64_t UrlHash(std::string_view url);
    // `baseUri` without trailing '/', "/", `relativeUri` without leading '/'.
    static std::string CombineUri(std::string_view baseUri, std::string_view relativeUri);
    // A relative path that stays inside the cache folder and cannot be taken for a meta file or
    // a temporary download: no "..", no leading '/', no '\\', no segment ending in ".meta" or
    // holding ".part-" or ".tmp.".
    static bool IsSafeCachePath(std::string_view relativePath);
};

}  // namespace Talvane::Assets

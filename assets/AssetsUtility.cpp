/*
 * Turns resource identifiers, server paths and URLs into cache file paths, and joins remote
 * addresses. Variant paths pass IsSafeCachePath before GetFilePathInCache puts the cache folder in
 * front, since the latter checks nothing itself. Temporary files take another route:
 * SafeUrlFileName and UrlHash form a base name, then GetTemporaryCachePathForUrl reads meta files
 * to find the URL's slot. No state is kept here, but a temporary path depends on the meta files
 * present at the time of the call.
 */
#include "assets/AssetsUtility.h"

#include "assets/Cache.h"
#include "assets/config/AssetsResource.h"
#include "engine/data/AssetDatabase.h"
#include "foundation/core/Exceptions.h"

namespace Talvane::Assets {

std::string AssetsUtility::GetFilePathInCache(std::string_view relativePath) {
    size_t start = relativePath.find_first_not_of("/\\");
    std::string_view rest = start == std::string_view::npos ? "" : relativePath.substr(start);
    return std::string(Cache::ResourcesRelativePath) + "/" + std::string(rest);
}

bool AssetsUtility::IsSafeCachePath(std::string_view relativePath) {
    if (!Engine::AssetDatabase::IsSafePath(relativePath)) return false;
    size_t i = 0;
    // "<=" lets an empty last segment, as in "a/", pass through too; the loop ends once i is size
    // + 1.
    while (i <= relativePath.size()) {
        size_t j = relativePath.find('/', i);
        if (j == std::string_view::npos) j = relativePath.size();
        std::string_view segment = relativePath.substr(i, j - i);
        if (segment.ends_with(Cache::MetaExtension) || segment.find(".part-") != segment.npos ||
            segment.find(".tmp.") != segment.npos)
            return false;
        i = j + 1;
    }
    return true;
}

std::string AssetsUtility::GetVariantCachePath(const Config::AssetsResource& resource,
                                               const Config::AssetsResourceVariant& variant) {
    std::string relative = resource.identifier;
    if (!variant.identifier.empty()) relative += "/" + variant.identifier;
    // A '/' in the variant identifier is refused because resource "a" with variant "b/c" would
    // share the path "a/b/c" with resource "a/b" and variant "c".
    if (!IsSafeCachePath(relative) ||
        (!variant.identifier.empty() && variant.identifier.find('/') != std::string::npos))
        throw ArgumentException("Resource \"" + resource.identifier + "\" with variant \"" +
                                variant.identifier +
                                "\" has a name that cannot be a path in the cache.");
    return GetFilePathInCache(relative);
}

std::optional<std::string> AssetsUtility::GetOldVariantCachePath(
    const Config::AssetsResourceVariant& variant) {
    std::string_view relative = variant.serverRelativePath;
    size_t start = relative.find_first_not_of("/\\");
    if (start == std::string_view::npos) return std::nullopt;
    relative = relative.substr(start);
    // A server path may hold a query or anything else a URL allows; only plain paths were
    // ever stored.
    if (!IsSafeCachePath(relative) || relative.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    return GetFilePathInCache(relative);
}

std::string AssetsUtility::SafeUrlFileName(std::string_view url) {
    // The query goes first, so that a '/' or '.' inside it is not taken for part of the file name.
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    if (size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        rest = rest.substr(scheme + 3);
        size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    // Without a separator, npos + 1 wraps to 0 and the whole text is kept.
    std::string_view name = rest.substr(rest.find_last_of("/\\") + 1);
    if (size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string out;
    for (char c : name) {
        // No dots: the name can never read as a meta file or a temporary download.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        out += plain ? c : '_';
        if (out.size() == kMaxUrlNameLength) break;
    }
    return out;
}

int64_t AssetsUtility::UrlHash(std::string_view url) {
    uint32_t h = 2166136261u;
    for (unsigned char c : url) {
        h ^= c;
        h *= 16777619u;
    }
    // Widening to 64 bits before negating keeps the lowest value, -2147483648, from overflowing.
    int64_t value = static_cast<int32_t>(h);
    return value < 0 ? -value : value;
}

std::string AssetsUtility::GetTemporaryBaseName(const std::string& url) {
    return std::string(Cache::TemporaryFilesRelativePath) + "/" + SafeUrlFileName(url) + "_" +
           std::to_string(UrlHash(url));
}

std::string AssetsUtility::GetTemporaryCachePathForUrl(const std::string& url,
                                                       std::optional<AssetMetadata>* metadata) {
    if (metadata) metadata->reset();
    const std::string first = GetTemporaryBaseName(url);
    // Slot 0 has the plain name, the next ones end in "-2" to "-8". If all belong to other URLs,
    // the first name is returned without extension and `metadata` stays empty.
    for (int slot = 0; slot < kTemporaryNameSlots; ++slot) {
        std::string base = slot == 0 ? first : first + "-" + std::to_string(slot + 1);
        auto meta = Cache::LoadFileMeta(base + Cache::MetaExtension);
        if (!meta) return base;  // free
        // A meta file that records no URL matches any address.
        if (meta->url.empty() || meta->url == url) {
            // Built before the move below, which may empty the extension.
            std::string path = base + meta->fileExtension;
            if (metadata) *metadata = std::move(meta);
            return path;
        }
    }
    return first;
}

std::string AssetsUtility::CombineUri(std::string_view baseUri, std::string_view relativeUri) {
    while (!baseUri.empty() && baseUri.back() == '/') baseUri.remove_suffix(1);
    while (!relativeUri.empty() && relativeUri.front() == '/') relativeUri.remove_prefix(1);
    return std::string(baseUri) + "/" + std::string(relativeUri);
}

}  // namespace Talvane::Assets

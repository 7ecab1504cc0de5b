/*
 * Serves textures and bundles, either named in the configuration or given by address, from the
 * nearest usable copy: memory for bundles, the packed files, the cache, and the network last.
 * Running work is kept in the state behind running_, with configured downloads keyed by resource
 * and variant, and temporary ones by cache path. Download callbacks hold running_ rather than the
 * service and clear their own entry when they end. InitializeService must come first, since
 * lookups read the configuration it loads and the cache clean-up compares files with it.
 */
#include "assets/AssetsService.h"

#include <sys/stat.h>
#include <chrono>
#include <set>

#include "assets/AssetFileDownloadRequest.h"
#include "assets/AssetRequest.h"
#include "assets/AssetsRequestStatusCode.h"
#include "assets/AssetsResourcesLoader.h"
#include "assets/AssetsUtility.h"
#include "assets/BundleRequest.h"
#include "assets/Cache.h"
#include "assets/TextureRequest.h"
#include "assets/config/AssetsConfigNode.h"
#include "engine/core/Console.h"
#include "engine/data/AssetBundle.h"
#include "engine/data/AssetDatabase.h"
#include "foundation/core/Core.h"
#include "foundation/core/Exceptions.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/logger/Log.h"
#include "platform/ServiceEndpoints.h"

// [SECTION] index
//   registration, initialisation and tear-down (cache cleaning)
//   configured resources: lookups, cache state, downloads
//   configured resources: loading
//   temporary resources

namespace Talvane::Assets {
using Config::AssetsConfigNode;
using Config::AssetsResource;
using Config::AssetsResourceVariant;
using Config::AssetsServerConfig;

namespace {
const Initialization::ServiceRegistrar<AssetsService, IAssetsService> registrar{
    AssetsService::FullName, {.requiredServices = {}}};

// Starts with a space so that log lines can append it straight after the quoted resource name:
// identifier "hd" gives ` variant "hd"`, and an unnamed variant adds nothing.
std::string VariantLabel(const AssetsResourceVariant& variant) {
    return variant.identifier.empty() ? std::string() : " variant \"" + variant.identifier + "\"";
}

// A directory, or a path that cannot be read, counts as no file.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] registration, initialisation and tear-down

AssetsService::AssetsService() = default;
AssetsService::~AssetsService() = default;

// The configuration has to be loaded before CleanCache, which uses it to decide what stays.
void AssetsService::InitializeService() {
    configNode_ =
        ::Core::Config().GetDeserializedPropertyTree<AssetsConfigNode>(AssetsConfigNode::ConfigKey);
    defaultVariants_.clear();
    CleanCache();
}

void AssetsService::DeinitializeService() {
    defaultVariants_.clear();
    // Every request still running ends now, once, as cancelled: after tear-down nothing would
    // report for it.
    auto running = std::move(running_->downloading);
    // The map is moved to a local first because cancelling runs callbacks that erase from the
    // member, which would break a loop over it. The clear is needed as a moved-from map has no
    // promised content.
    running_->downloading.clear();
    // A request in another state would refuse the cancel and only log a warning.
    for (auto& [key, request] : running)
        if (request->State() == AssetRequestState::Downloading) request->CancelDownload();
    auto temporary = std::move(running_->temporary);
    running_->temporary.clear();
    // The entries are weak: a download that nobody holds any more is already gone and needs no
    // cancel.
    for (auto& [path, weak] : temporary)
        if (auto download = weak.lock()) download->CancelDownload();
    // Reset last, so that callbacks run by the cancels above can still look up resources. After
    // this Node throws.
    configNode_.reset();
}

void AssetsService::CleanCache() {
    // What interrupted runs left behind goes first, so that the steps below see whole entries.
    Cache::Repair(Cache::ResourcesRelativePath);
    Cache::Repair(Cache::TemporaryFilesRelativePath);

    // Configured files stay (their current and their older location); any other file under
    // "AssetBundles" is a resource the configuration no longer names.
    std::set<std::string> configured;
    for (const AssetsResource& resource : configNode_->resources) {
        for (const AssetsResourceVariant& variant : resource.GetVariants()) {
            // One variant whose path cannot be built is logged and skipped, so it does not stop
            // the service from starting.
            try {
                configured.insert(AssetsUtility::GetVariantCachePath(resource, variant));
            } catch (const ArgumentException& e) {
                Log::Error(e.what());
            }
            // A file at the older location is still of use: MoveFromOldLocation brings it to the
            // current path when the resource is next asked for.
            if (auto old = AssetsUtility::GetOldVariantCachePath(variant)) configured.insert(*old);
        }
    }
    for (const Cache::Entry& entry : Cache::GetEntriesInDirectory(Cache::ResourcesRelativePath)) {
        // The set holds paths as GetVariantCachePath builds them, which is the form of basePath.
        // filePath names the stored file and is what gets deleted.
        if (configured.count(entry.basePath)) continue;
        std::string why;
        if (Cache::DeleteFile(entry.filePath, true, &why))
            Log::InfoFormat("Removed undefined assets resource from the cache: {0}",
                            entry.filePath);
        else if (Engine::Console::FirstTime("assets-clean:" + entry.filePath))
            Log::WarningFormat("Could not remove '{0}' from the cache: {1}", entry.filePath, why);
    }

    const auto retention = configNode_->TemporaryResourcesRetentionTimeSpan();
    const auto now = std::chrono::system_clock::now();
    for (const Cache::Entry& entry :
         Cache::GetEntriesInDirectory(Cache::TemporaryFilesRelativePath)) {
        auto used = Cache::GetLastAccessTimeToFile(entry.filePath);
        // A file without a known access time is kept. So is one exactly at the limit: with a
        // retention of 7 days, a file used 7 days ago stays and one used a moment earlier goes.
        if (!used || now - *used <= retention) continue;
        std::string why;
        if (Cache::DeleteFile(entry.filePath, false, &why))
            Log::InfoFormat("Removed unused assets temporary file from the cache: {0}",
                            entry.filePath);
        else if (Engine::Console::FirstTime("assets-clean:" + entry.filePath))
            Log::WarningFormat("Could not remove '{0}' from the cache: {1}", entry.filePath, why);
    }
}

// ---------------------------------------------------------------------------------------
// [SECTION] configured resources: lookups, cache state, downloads

const AssetsConfigNode& AssetsService::Node() const {
    // The reference is good only until the node is replaced or reset, so it must not be kept
    // across InitializeService or DeinitializeService.
    if (configNode_) return *configNode_;
    static const AssetsConfigNode empty;
    Exceptions::Throw(InvalidOperationException("The assets service is not initialized."));
    return empty;
}

// The result holds plain pointers into the configuration and shares its lifetime, so callbacks
// that run later keep a Key or copied strings instead. A variant named by the caller wins; without
// one, the whole list of defaults goes to GetVariant.
AssetsService::Target AssetsService::Find(const std::string& resourceIdentifier,
                                          const VariantIdentifier& variantIdentifier) const {
    const AssetsResource& resource = Node().FindResource(resourceIdentifier);
    const AssetsResourceVariant& variant = variantIdentifier
                                               ? resource.GetVariant(*variantIdentifier)
                                               : resource.GetVariant(defaultVariants_);
    return {&resource, &variant};
}

// Both identifiers take part, so two variants of one resource can download side by side, while the
// same variant is marked only once.
AssetsService::Key AssetsService::KeyOf(const Target& target) {
    return {target.resource->identifier, target.variant->identifier};
}

// The list keeps the order of the calls, and repeated identifiers stay in it. Initialisation and
// tear-down both empty it.
void AssetsService::AddDefaultVariant(const std::string& variantIdentifier) {
    defaultVariants_.push_back(variantIdentifier);
}

AssetsServerConfig AssetsService::GetServerConfig(const AssetsResourceVariant& variant) const {
    using Platform::ServiceEndpoint, Platform::ServiceEndpoints;
    // A variant's own server beats everything else, including a backend set at run time.
    if (!variant.customServerConfig.url.empty()) return variant.customServerConfig;
    // The endpoint wins over the configured server when a backend is set, and also fills in when
    // the configuration names none. Example: with no custom server and no backend, a non-empty
    // serverConfig is used.
    if (ServiceEndpoints::backend() || Node().serverConfig.url.empty())
        return AssetsServerConfig{ServiceEndpoints::Get(ServiceEndpoint::Assets)};
    return Node().serverConfig;
}

std::string AssetsService::GetRemoteUrl(const AssetsResourceVariant& variant) const {
    const AssetsServerConfig server = GetServerConfig(variant);
    if (server.url.empty()) throw ArgumentException("Server url cannot be empty.");
    return AssetsUtility::CombineUri(server.url, variant.serverRelativePath);
}

std::string AssetsService::GetCachedResourcePath(const std::string& resourceIdentifier,
                                                 const VariantIdentifier& variantIdentifier) {
    Target target = Find(resourceIdentifier, variantIdentifier);
    std::string path = AssetsUtility::GetVariantCachePath(*target.resource, *target.variant);
    // The cache entry knows the file as it is really stored. Without an entry the expected path is
    // returned, so a result does not prove that the file exists.
    if (auto entry = Cache::FindEntry(path)) path = entry->filePath;
    return Cache::FullPath(path);
}

bool AssetsService::IsDownloadingResource(const std::string& resourceIdentifier,
                                          const VariantIdentifier& variantIdentifier) {
    return running_->downloading.count(KeyOf(Find(resourceIdentifier, variantIdentifier))) > 0;
}

std::shared_ptr<IAssetRequest> AssetsService::GetCurrentDownloadRequest(
    const std::string& resourceIdentifier, const VariantIdentifier& variantIdentifier) {
    // The map holds requests from DownloadResource as well as texture and bundle loads, so what
    // comes back may be any of these. Null means that the variant is not downloading.
    auto it = running_->downloading.find(KeyOf(Find(resourceIdentifier, variantIdentifier)));
    return it == running_->downloading.end() ? nullptr : it->second;
}

void AssetsService::CancelDownload(const std::string& resourceIdentifier,
                                   const VariantIdentifier& variantIdentifier) {
    auto it = running_->downloading.find(KeyOf(Find(resourceIdentifier, variantIdentifier)));
    if (it == running_->downloading.end()) {
        if (variantIdentifier)
            Log::WarningFormat(
                "There is no asset download request being active for the resource: {0} with "
                "variant {1}.",
                resourceIdentifier, *variantIdentifier);
        else
            Log::WarningFormat(
                "There is no asset download request being active for the resource: {0}.",
                resourceIdentifier);
        return;
    }
    // A copy of the pointer keeps the request alive once its map entry is erased.
    auto request = it->second;
    if (request->State() != AssetRequestState::Downloading) return;
    // Erased before the cancel, because cancelling notifies listeners at once: they find the
    // variant free and may start it again, and the iterator is not used after they have changed
    // the map.
    running_->downloading.erase(it);
    request->CancelDownload();
}

bool AssetsService::IsPackedCopyUsable(const AssetsResourceVariant& variant) const {
    // A newer packed copy also serves: packed version 3 satisfies a required 2, but not a required
    // 4. The path is checked before it is resolved and looked up on disk, so the order of these
    // tests matters.
    return !variant.streamingAssetsPath.empty() &&
           variant.versionInStreamingAssets >= variant.requiredVersion &&
           Engine::AssetDatabase::IsSafePath(variant.streamingAssetsPath) &&
           IsRegularFile(
               ResolvePath(variant.streamingAssetsPath, TargetDirectory::StreamingAssets));
}

bool AssetsService::IsUpToDate(const Target& target) const {
    // A usable packed copy settles the question without a look at the cache, matching the order in
    // which LoadResource picks its source.
    if (IsPackedCopyUsable(*target.variant)) return true;
    return Cache::IsCachedVersionUpToDate(
        AssetsUtility::GetVariantCachePath(*target.resource, *target.variant),
        target.variant->requiredVersion);
}

bool AssetsService::IsResourceUpToDate(const std::string& resourceIdentifier,
                                       const VariantIdentifier& variantIdentifier) {
    return IsUpToDate(Find(resourceIdentifier, variantIdentifier));
}

void AssetsService::DeleteCachedResource(const std::string& resourceIdentifier,
                                         const VariantIdentifier& variantIdentifier) {
    Target target = Find(resourceIdentifier, variantIdentifier);
    std::string path = AssetsUtility::GetVariantCachePath(*target.resource, *target.variant);
    if (auto entry = Cache::FindEntry(path)) path = entry->filePath;
    std::string why;
    if (!Cache::DeleteFile(path, true, &why))
        Log::WarningFormat("Could not remove '{0}' from the cache: {1}", path, why);
}

// False covers both nothing to move and a failed move; callers then go on to the other sources. A
// copy older than the required version is left where it is, since moving it would not save the
// download.
bool AssetsService::MoveFromOldLocation(const Target& target, const std::string& label) {
    auto old = AssetsUtility::GetOldVariantCachePath(*target.variant);
    const std::string path = AssetsUtility::GetVariantCachePath(*target.resource, *target.variant);
    // Without the equality test a variant whose two locations coincide would be moved onto itself.
    if (!old || *old == path ||
        !Cache::IsCachedVersionUpToDate(*old, target.variant->requiredVersion))
        return false;
    Log::InfoFormat("Moving resource \"{0}\"{1} to the new path...", target.resource->identifier,
                    label);
    return Cache::MoveFile(*old, path);
}

void AssetsService::DownloadResource(const std::string& resourceIdentifier,
                                     const VariantIdentifier& variantIdentifier,
                                     ProgressCallback progressChangedTo, DownloadCallback succeeded,
                                     DownloadCallback failed) {
    Target target = Find(resourceIdentifier, variantIdentifier);
    const std::string label = VariantLabel(*target.variant);
    const std::string path = AssetsUtility::GetVariantCachePath(*target.resource, *target.variant);
    const uint32_t version = target.variant->requiredVersion;
    auto finished = [&](bool success) {
        if (progressChangedTo) progressChangedTo(1.0f);
        auto download = AssetFileDownloadRequest::MakeFinished(
            {}, path, version, success,
            success ? AssetsRequestStatusCode::Success
                    : AssetsRequestStatusCode::AlreadyDownloading);
        if (success && succeeded) succeeded(download);
        if (!success && failed) failed(download);
    };
    // Checked before the running downloads, so a usable copy reports success even while the same
    // variant is downloading. The move runs only when the first test fails.
    if (IsUpToDate(target) || MoveFromOldLocation(target, label)) return finished(true);
    const Key key = KeyOf(target);
    if (running_->downloading.count(key)) return finished(false);

    // Built before the variant is marked as downloading, because it throws when there is no server
    // address: a mark set earlier would stay and block later attempts.
    const std::string url = GetRemoteUrl(*target.variant);
    // A plain request that loads nothing: it stands for the download in running_, so that callers
    // can find, watch or cancel it. It has no detachDownload, so cancelling it cancels the
    // download itself.
    auto request = std::make_shared<AssetRequest>();
    request->SetState(AssetRequestState::Downloading);
    auto download = std::make_shared<AssetFileDownloadRequest>(url, path, version, Node().timeout);
    request->FileDownloadRequest = download;
    // Marked before the download starts, since the callbacks below clear the mark and may run as
    // soon as it does.
    running_->downloading[key] = request;
    // Ahead of the caller's callbacks, so that they see the variant no longer downloading.
    download->AddListener(
        [request](float progress) {
            if (!request->IsDone()) request->SetProgress(progress);
        },
        [running_ = running_, key, request](const std::shared_ptr<IAssetFileDownloadRequest>&) {
            // The entry is erased only if it is still this request's. CancelDownload frees the key
            // at once, so a newer request for the same variant may hold it by the time this runs.
            if (auto it = running_->downloading.find(key);
                it != running_->downloading.end() && it->second == request)
                running_->downloading.erase(it);
            request->SetStatusCode(AssetsRequestStatusCode::Success);
            request->Finish(true);
        },
        [running_ = running_, key, request](const std::shared_ptr<IAssetFileDownloadRequest>& d) {
            if (auto it = running_->downloading.find(key);
                it != running_->downloading.end() && it->second == request)
                running_->downloading.erase(it);
            // A cancelled request keeps its own error text and its ClientClosedRequest status.
            if (request->IsDone()) return;
            // Error and status go in before Finish, which treats a failure without text as
            // unknown.
            request->SetError(d->Error());
            request->SetStatusCode(d->StatusCode());
            request->Finish(false);
        });
    Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...",
                    target.resource->identifier, label);
    AssetsResourcesLoader::DownloadFromRemote(download, std::move(progressChangedTo),
                                              std::move(succeeded), std::move(failed));
}

// ---------------------------------------------------------------------------------------
// [SECTION] configured resources: loading

std::shared_ptr<ITextureRequest> AssetsService::LoadTexture(
    const std::string& resourceIdentifier, const VariantIdentifier& variantIdentifier,
    TextureCallback ended, TextureCallback progressUpdated) {
    Target target = Find(resourceIdentifier, variantIdentifier);
    auto request = std::make_shared<TextureRequest>();
    // Listeners are added before LoadResource, because a texture that is already on disk is
    // decoded and finished inside that call. For the same reason `ended` may run before the caller
    // has the returned request.
    if (ended) request->Finished().Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated().Add(std::move(progressUpdated));
    LoadResource(request, target, false);
    return request;
}

std::shared_ptr<IBundleRequest> AssetsService::LoadBundle(
    const std::string& resourceIdentifier, const VariantIdentifier& variantIdentifier,
    BundleCallback ended, BundleCallback progressUpdated) {
    Target target = Find(resourceIdentifier, variantIdentifier);
    auto request = std::make_shared<BundleRequest>();
    // Added first here too: a bundle found in memory finishes before LoadResource returns.
    if (ended) request->Finished().Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated().Add(std::move(progressUpdated));
    LoadResource(request, target, true);
    return request;
}

// Tries the sources from cheapest to dearest: a bundle in memory, the packed copy, the cache with
// its older location, and the server. Each branch either finishes the request or hands it to the
// loader, which will.
void AssetsService::LoadResource(const std::shared_ptr<AssetRequest>& request, const Target& target,
                                 bool isBundle) {
    const AssetsResourceVariant& variant = *target.variant;
    const std::string& name = target.resource->identifier;
    const std::string label = VariantLabel(variant);
    // An already loaded bundle is handed out again, as loading its file a second time can fail.
    // The search goes by resourceName, so a variant without one skips it.
    if (isBundle && !variant.resourceName.empty()) {
        if (auto loaded = Engine::AssetBundle::FindLoaded(variant.resourceName)) {
            Log::InfoFormat("Loading asset bundle \"{0}\" from memory...", variant.resourceName);
            // The cast relies on isBundle being true only when the caller passes a BundleRequest,
            // as LoadBundle does.
            auto bundle = std::static_pointer_cast<BundleRequest>(request);
            bundle->SetBundle(loaded);
            bundle->SetStatusCode(AssetsRequestStatusCode::Success);
            bundle->Finish(true);
            return;
        }
    }
    if (IsPackedCopyUsable(variant)) {
        if (variant.requiredVersion < variant.versionInStreamingAssets)
            Log::WarningFormat(
                "Resource \"{0}\"{1} version in streaming assets is higher than required. It "
                "can cause unexpected error in future updates.",
                name, label);
        Log::InfoFormat("Loading resource \"{0}\"{1} from streaming assets...", name, label);
        AssetsResourcesLoader::LoadResourceFromFile(request, variant.streamingAssetsPath,
                                                    TargetDirectory::StreamingAssets);
        return;
    }
    const std::string path = AssetsUtility::GetVariantCachePath(*target.resource, variant);
    auto loadFromCache = [&] {
        Log::InfoFormat("Loading resource \"{0}\"{1} from local cache...", name, label);
        auto entry = Cache::FindEntry(path);
        // If no entry is found the plain path is still tried, so the loader reports the failure
        // and the request gets its end.
        AssetsResourcesLoader::LoadResourceFromFile(request, entry ? entry->filePath : path,
                                                    TargetDirectory::PersistentDataPath);
    };
    // A successful move skips the second test, since the old copy's version was checked before it
    // was moved.
    if (MoveFromOldLocation(target, label) ||
        Cache::IsCachedVersionUpToDate(path, variant.requiredVersion))
        return loadFromCache();

    const Key key = KeyOf(target);
    // A second request does not join the running download but fails with AlreadyDownloading.
    // Temporary resources differ: there the requests share one download.
    if (running_->downloading.count(key)) {
        request->SetError(
            "Another request is already downloading the resource variant. Check if any request "
            "is downloading the variant before starting the download. ");
        request->SetState(AssetRequestState::Idle);
        request->SetStatusCode(AssetsRequestStatusCode::AlreadyDownloading);
        request->Finish(false);
        return;
    }
    // As in DownloadResource, a missing server address must throw before the mark is set.
    const std::string url = GetRemoteUrl(variant);
    Log::InfoFormat("Downloading resource \"{0}\"{1} from remote server...", name, label);
    // DownloadAndLoad may end the download within the call, so the mark has to be there already
    // for its callback to clear.
    running_->downloading[key] = request;
    auto download = std::make_shared<AssetFileDownloadRequest>(url, path, variant.requiredVersion,
                                                               Node().timeout);
    // Runs when the download ends or the request is cancelled, ahead of the load. While the file
    // is being loaded the variant therefore no longer counts as downloading. The comparison spares
    // a newer request under the same key.
    AssetsResourcesLoader::DownloadAndLoad(request, download, [running_ = running_, key, request] {
        if (auto it = running_->downloading.find(key);
            it != running_->downloading.end() && it->second == request)
            running_->downloading.erase(it);
    });
}

// ---------------------------------------------------------------------------------------
// [SECTION] temporary resources

std::string AssetsService::TemporaryBasePath(const std::string& url) {
    std::optional<AssetMetadata> meta;
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, &meta);
    // Cuts off the recorded extension, as the next download may bring another content type and so
    // another extension. A path ending in "promo.png" with ".png" recorded loses 4 characters and
    // ends in "promo". The subtraction relies on the path ending in that extension.
    if (meta) path.resize(path.size() - meta->fileExtension.size());
    return path;
}

std::shared_ptr<AssetFileDownloadRequest> AssetsService::TemporaryDownload(
    const std::string& url, const std::string& basePath, uint32_t version) {
    if (auto it = running_->temporary.find(basePath); it != running_->temporary.end()) {
        // A running download is shared only if it fits: same address, since two addresses can have
        // one base path, and a version at least as new. One running for version 3 serves a request
        // for 2, but not one for 4.
        auto running = it->second.lock();
        if (running && !running->IsDone() && running->FileUrl() == url &&
            running->Version() >= version)
            return running;
    }
    auto download =
        std::make_shared<AssetFileDownloadRequest>(url, basePath, version, Node().timeout);
    // Takes the place of an unfit download, which runs on for its own listeners but is no longer
    // offered to new callers. The map does not keep the new one alive; the caller has to hold or
    // start it.
    running_->temporary[basePath] = download;
    // Forgotten when it ends, whoever listens (unless a newer download took its place).
    auto forget = [running_ = running_, basePath, ended = download.get()](const auto&) {
        auto it = running_->temporary.find(basePath);
        if (it != running_->temporary.end() && it->second.lock().get() == ended)
            running_->temporary.erase(it);
    };
    download->AddListener({}, forget, forget);
    // Returned without being started, so callers test IsStarted to tell a new download from a
    // shared one.
    return download;
}

void AssetsService::DownloadTemporaryResource(const std::string& url, uint32_t resourceVersion,
                                              ProgressCallback progressChangedTo,
                                              DownloadCallback succeeded, DownloadCallback failed) {
    if (url.empty()) {
        Log::Error("Invalid url `" + url + "`.");
        if (progressChangedTo) progressChangedTo(1.0f);
        // The failure callback gets a null download here, unlike in the other failures, so it must
        // test its argument before use.
        if (failed) failed(nullptr);
        return;
    }
    bool upToDate = false;
    auto cached = Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate);
    // Both are needed: an older version may be cached and give a path while upToDate stays false,
    // and then it is downloaded again.
    if (cached && upToDate) {
        // No load follows that would renew the access time, so it is done here; otherwise a file
        // that is only asked for by path could age out.
        Cache::MarkAccessed(*cached);
        if (progressChangedTo) progressChangedTo(1.0f);
        if (succeeded)
            succeeded(AssetFileDownloadRequest::MakeFinished(url, *cached, resourceVersion, true,
                                                             AssetsRequestStatusCode::Success));
        return;
    }
    Log::InfoFormat("Downloading resource \"{0}\" from remote server...", url);
    auto download = TemporaryDownload(url, TemporaryBasePath(url), resourceVersion);
    // The download is running for someone else, so the callbacks just join it. A new one gets them
    // as it is started below.
    if (download->IsStarted()) {
        download->AddListener(std::move(progressChangedTo), std::move(succeeded),
                              std::move(failed));
        return;
    }
    AssetsResourcesLoader::DownloadFromRemote(download, std::move(progressChangedTo),
                                              std::move(succeeded), std::move(failed));
}

bool AssetsService::IsTemporaryResourceUpToDate(const std::string& url, uint32_t resourceVersion) {
    bool upToDate = false;
    // Only the flag matters here, so the returned path is dropped. The flag starts as false, which
    // is the answer when nothing is cached.
    Cache::GetCachedFilePathForUrl(url, resourceVersion, upToDate);
    return upToDate;
}

void AssetsService::DeleteTemporaryResource(const std::string& url) {
    const std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, nullptr);
    std::string why;
    if (!Cache::DeleteFile(path, true, &why))
        Log::WarningFormat("Could not remove '{0}' from the cache: {1}", path, why);
}

std::optional<std::string> AssetsService::GetCachedTemporaryResourcePath(const std::string& url) {
    std::optional<AssetMetadata> meta;
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(url, &meta);
    // A missing record means nothing usable is cached. The version is not compared, so the path
    // may lead to an older file than the one a load would ask for.
    if (!meta) return std::nullopt;
    return Cache::FullPath(path);
}

std::shared_ptr<ITextureRequest> AssetsService::LoadTemporaryTexture(
    const std::string& url, uint32_t resourceVersion, TextureCallback ended,
    TextureCallback progressUpdated) {
    auto request = std::make_shared<TextureRequest>();
    // Attached before the load begins, since an empty address or a cached file can finish the
    // request inside the call below.
    if (ended) request->Finished().Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated().Add(std::move(progressUpdated));
    LoadTemporaryResource(request, url, resourceVersion);
    return request;
}

std::shared_ptr<IBundleRequest> AssetsService::LoadTemporaryBundle(const std::string& url,
                                                                   uint32_t resourceVersion,
                                                                   BundleCallback ended,
                                                                   BundleCallback progressUpdated) {
    auto request = std::make_shared<BundleRequest>();
    if (ended) request->Finished().Add(std::move(ended));
    if (progressUpdated) request->ProgressUpdated().Add(std::move(progressUpdated));
    LoadTemporaryResource(request, url, resourceVersion);
    return request;
}

void AssetsService::LoadTemporaryResource(const std::shared_ptr<AssetRequest>& request,
                                          const std::string& url, uint32_t version) {
    if (url.empty()) {
        request->SetError("Invalid url `" + url + "`.");
        request->SetStatusCode(AssetsRequestStatusCode::BadWebRequest);
        // Listeners are called here, before LoadTemporaryTexture or LoadTemporaryBundle has
        // returned the request to its caller.
        request->Finish(false);
        return;
    }
    bool upToDate = false;
    if (auto cached = Cache::GetCachedFilePathForUrl(url, version, upToDate); cached && upToDate) {
        Log::InfoFormat("Will load resource '{0}' from local cache under path '{1}'.", url,
                        *cached);
        // No MarkAccessed is needed, because the loader does it for files under the persistent
        // path.
        AssetsResourcesLoader::LoadResourceFromFile(request, *cached,
                                                    TargetDirectory::PersistentDataPath);
        return;
    }
    Log::InfoFormat("Will download resource '{0}' from remote server.", url);
    // No end callback is passed, as TemporaryDownload clears its own entry. Several requests may
    // hang on the one download, and cancelling one removes its listener without stopping the rest.
    AssetsResourcesLoader::DownloadAndLoad(request,
                                           TemporaryDownload(url, TemporaryBasePath(url), version));
}

}  // namespace Talvane::Assets

/*
 * Carries a request from download to loaded resource. DownloadAndLoad attaches the request to a
 * download; when that succeeds, LoadResourceFromFile picks the texture or the bundle path by the
 * request's dynamic type, and that path finishes the request. Textures are decoded within the
 * call, while bundles are polled once per frame by a coroutine. A request may be cancelled while
 * it downloads, so the callbacks check IsDone before they touch it.
 */
#include "assets/AssetsResourcesLoader.h"

#include "assets/AssetFileDownloadRequest.h"
#include "assets/AssetsRequestStatusCode.h"
#include "assets/BundleRequest.h"
#include "assets/Cache.h"
#include "assets/TextureRequest.h"
#include "engine/data/AssetBundle.h"
#include "engine/render/Texture.h"
#include "foundation/core/Core.h"
#include "foundation/core/Exceptions.h"
#include "foundation/host/IEngineLoopHostService.h"
#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::Assets {
namespace {
// A cached file that does not load is removed with its meta, so that the next request
// downloads it again instead of failing the same way for ever.
void ForgetDamagedFile(const std::string& relativePath, TargetDirectory targetDirectory) {
    // Only files in the cache may be deleted; one from any other directory stays, as a new
    // download would not replace it there.
    if (targetDirectory != TargetDirectory::PersistentDataPath ||
        !Cache::ContainsFile(relativePath))
        return;
    if (Cache::DeleteFile(relativePath, false))
        Log::WarningFormat("Removed damaged file from the cache: {0}", relativePath);
}
}  // namespace

void AssetsResourcesLoader::DownloadFromRemote(
    const std::shared_ptr<IAssetFileDownloadRequest>& request,
    ProgressCallback downloadProgressChangedTo, DownloadCallback downloadSucceeded,
    DownloadCallback downloadFailed) {
    if (request)
        request->StartDownload(std::move(downloadProgressChangedTo), std::move(downloadSucceeded),
                               std::move(downloadFailed));
}

void AssetsResourcesLoader::LoadResourceFromFile(const std::shared_ptr<AssetRequest>& request,
                                                 const std::string& relativePath,
                                                 TargetDirectory targetDirectory) {
    request->SetState(AssetRequestState::Loading);
    // The access time is what the service's clean-up measures a temporary file's age by, so
    // loading a file renews its stay.
    if (targetDirectory == TargetDirectory::PersistentDataPath) Cache::MarkAccessed(relativePath);
    if (auto bundle = std::dynamic_pointer_cast<BundleRequest>(request)) {
        Engine::Routine routine = LoadBundleFromFile(bundle, relativePath, targetDirectory);
        if (auto* host = ::Core::EngineLoopHost())
            host->StartRoutine(std::move(routine));
        else
            Engine::Routines::Start(std::move(routine));
        return;
    }
    if (auto texture = std::dynamic_pointer_cast<TextureRequest>(request)) {
        LoadTexture(texture, relativePath, targetDirectory);
        return;
    }
    // Undoes the Loading state set above, so that a request of an unsupported type is not left
    // looking busy.
    request->SetState(AssetRequestState::Idle);
    Exceptions::Throw(ArgumentException(
        "Unsupported AssetRequest type: " + Reflection::FullName(typeid(*request)) + "."));
}

std::shared_ptr<Engine::Texture> AssetsResourcesLoader::LoadTexture(const std::string& texturePath,
                                                                    std::string* error) {
    return Engine::Texture::DecodeFile(texturePath, error);
}

void AssetsResourcesLoader::LoadTexture(const std::shared_ptr<TextureRequest>& request,
                                        const std::string& relativePath,
                                        TargetDirectory targetDirectory) {
    // Runs to the end within the call: the request is finished, and its listeners told, before
    // this returns.
    std::string why;
    const std::string path = ResolvePath(relativePath, targetDirectory);
    if (auto texture = LoadTexture(path, &why)) {
        request->SetLoadedTexture(std::move(texture));
        request->SetStatusCode(AssetsRequestStatusCode::Success);
        request->Finish(true);
        return;
    }
    Log::WarningFormat("Texture '{0}' cannot be decoded: {1}", relativePath, why);
    ForgetDamagedFile(relativePath, targetDirectory);
    request->SetError("Requested texture cannot be loaded. Make sure it is encoded as jpg or png.");
    request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    request->Finish(false);
}

// The parameters are taken by value because the coroutine outlives the caller's statement: after
// the first wait a reference to the caller's path or pointer could dangle.
Engine::Routine AssetsResourcesLoader::LoadBundleFromFile(std::shared_ptr<BundleRequest> request,
                                                          std::string relativePath,
                                                          TargetDirectory targetDirectory) {
    auto load = Engine::AssetBundle::LoadFromFileAsync(ResolvePath(relativePath, targetDirectory));
    while (!load->IsDone()) {
        // Checked each frame, since waiting on through tear-down would leave the request without
        // an end.
        if (::Core::IsDeinitializing()) {
            // What the load still produces is unloaded when it arrives.
            load->Completed.Add([](Engine::AssetBundleCreateRequest& done) {
                if (done.bundle()) done.bundle()->Unload(true);
            });
            request->Abandon();
            co_return;
        }
        request->SetProgress(load->Progress());
        co_await Engine::Wait::NextFrame();
    }
    if (request->IsDone()) {  // finished meanwhile (a cancel): the bundle has no taker
        if (load->bundle()) load->bundle()->Unload(true);
        co_return;
    }
    // Set even when null, and before Finish, so that listeners read the final bundle from the
    // request.
    request->SetBundle(load->bundle());
    if (!load->bundle()) {
        Log::WarningFormat("Asset bundle '{0}' cannot be loaded: {1}", relativePath, load->error());
        // Deletes only when the file itself is at fault. After another failure the file stays and
        // can be loaded later without a new download.
        if (load->damaged()) ForgetDamagedFile(relativePath, targetDirectory);
        request->SetError(
            "Requested asset bundle cannot be loaded. Make sure it has not been loaded already.");
        request->SetStatusCode(AssetsRequestStatusCode::ResourceLoadFailed);
    } else {
        request->SetStatusCode(AssetsRequestStatusCode::Success);
    }
    request->Finish(request->StatusCode() == AssetsRequestStatusCode::Success);
}

void AssetsResourcesLoader::DownloadResourceFromRemoteAndLoad(
    const std::shared_ptr<AssetRequest>& request, const std::string& relativeSavePath,
    const std::string& url, uint32_t version, int32_t timeout) {
    DownloadAndLoad(request, std::make_shared<AssetFileDownloadRequest>(url, relativeSavePath,
                                                                        version, timeout));
}

void AssetsResourcesLoader::DownloadAndLoad(
    const std::shared_ptr<AssetRequest>& request,
    const std::shared_ptr<AssetFileDownloadRequest>& download,
    std::function<void()> downloadEnded) {
    // CancelDownload acts only in this state, so it is set before anything can call back.
    request->SetState(AssetRequestState::Downloading);
    request->FileDownloadRequest = download;
    // Shared by the three closures below, and emptied before it is called, so that downloadEnded
    // runs at most once, whether success, failure or a cancel comes first.
    auto ended = std::make_shared<std::function<void()>>(std::move(downloadEnded));
    auto endDownload = [ended] {
        if (*ended) std::exchange(*ended, nullptr)();
    };
    // Progress holds the request weakly, while the two end callbacks hold it strongly: a request
    // its caller has dropped still gets loaded and finished.
    std::weak_ptr<AssetRequest> weak = request;
    // Set before the listener, which a finished download calls at once (and which clears it).
    auto id = std::make_shared<int>(0);
    // Cancelling drops this one listener and leaves the download running for others that share it.
    // The id is read through the pointer at that time, as it is not known yet here.
    request->detachDownload = [download, id, endDownload] {
        download->RemoveListener(*id);
        endDownload();
    };
    *id = download->AddListener(
        [weak](float progress) {
            if (auto r = weak.lock(); r && !r->IsDone()) r->SetProgress(progress);
        },
        [request, endDownload](const std::shared_ptr<IAssetFileDownloadRequest>&) {
            endDownload();
            request->detachDownload = nullptr;
            if (request->IsDone()) return;  // cancelled meanwhile
            // The cast holds because FileDownloadRequest was set above from an
            // AssetFileDownloadRequest.
            auto* file = static_cast<AssetFileDownloadRequest*>(request->FileDownloadRequest.get());
            LoadResourceFromFile(request, file->RelativeSavePath(),
                                 TargetDirectory::PersistentDataPath);
        },
        [request, endDownload](const std::shared_ptr<IAssetFileDownloadRequest>& failed) {
            endDownload();
            request->detachDownload = nullptr;
            if (request->IsDone()) return;
            // Copied before Finish, which would otherwise find no error text and report an unknown
            // error.
            request->SetError(failed->Error());
            request->SetStatusCode(failed->StatusCode());
            request->SetState(AssetRequestState::Idle);
            request->Finish(false);
        });
    // A shared download may be running already. A new one starts only now, with the listener in
    // place, so that an immediate end is not missed.
    if (!download->IsStarted()) download->StartDownload();
}

}  // namespace Talvane::Assets

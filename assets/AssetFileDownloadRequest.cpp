/*
 * Runs one download and turns its result into a cache entry. StartDownload hooks handlers onto the
 * web downloader; a finished transfer goes through OnDownloaded, which renames the file and writes
 * its meta, while a failed one goes straight to Finalize. Finalize ends a real transfer, whatever
 * the outcome: it stores the result, calls the listeners and unhooks the handlers. Once isDone_ is
 * set, a second ending is ignored.
 */
#include "assets/AssetFileDownloadRequest.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "assets/AssetMetadata.h"
#include "assets/AssetsRequestStatusCode.h"
#include "assets/Cache.h"
#include "assets/web/FileDownloadRequest.h"
#include "foundation/core/Exceptions.h"
#include "foundation/logger/Log.h"

namespace Talvane::Assets {
namespace fs = std::filesystem;

AssetFileDownloadRequest::AssetFileDownloadRequest(std::string url, std::string relativeSavePath,
                                                   uint32_t version, int32_t timeout)
    : url_(std::move(url)), relativeSavePath_(std::move(relativeSavePath)), version_(version) {
    fileDownloadRequest_ = std::make_shared<Web::FileDownloadRequest>(
        url_, relativeSavePath_, TargetDirectory::PersistentDataPath, timeout);
    // The listener list and the state flags have no lock, so the downloader's events must arrive
    // on the main thread.
    fileDownloadRequest_->DispatchEventsInMainThread = true;
    fileDownloadRequest_->OverwriteIfExists = true;
}

AssetFileDownloadRequest::~AssetFileDownloadRequest() = default;

std::shared_ptr<AssetFileDownloadRequest> AssetFileDownloadRequest::MakeFinished(
    std::string url, std::string relativeSavePath, uint32_t version, bool success,
    int32_t statusCode, std::string error) {
    auto request = std::make_shared<AssetFileDownloadRequest>(
        std::move(url), std::move(relativeSavePath), version, 0);
    // With both flags set, StartDownload refuses to run and AddListener answers at once from the
    // stored outcome, so the downloader made by the constructor stays idle.
    request->downloadStarted_ = true;
    request->isDone_ = true;
    request->isSuccessful_ = success;
    request->statusCode_ = statusCode;
    request->error_ = std::move(error);
    return request;
}

std::string AssetFileDownloadRequest::Error() const {
    // Filled by the save steps or by MakeFinished. When the transfer itself failed it is empty,
    // and the downloader's text is used.
    if (!error_.empty()) return error_;
    return fileDownloadRequest_ ? fileDownloadRequest_->Error() : std::string();
}

std::string AssetFileDownloadRequest::DestinationPath() const {
    return Cache::FullPath(relativeSavePath_);
}

void AssetFileDownloadRequest::StartDownload(ProgressCallback downloadProgressChangedTo,
                                             DownloadCallback downloadSucceeded,
                                             DownloadCallback downloadFailed) {
    if (isDone_) {
        Log::Error("The download process has already been finalized.");
        return;
    }
    if (downloadStarted_) {
        Log::Error("The download process has already been started");
        return;
    }
    downloadStarted_ = true;
    if (downloadProgressChangedTo || downloadSucceeded || downloadFailed)
        listeners_.push_back({++nextListener_, std::move(downloadProgressChangedTo),
                              std::move(downloadSucceeded), std::move(downloadFailed)});
    // This makes a cycle (request, downloader, handlers, request) that Finalize breaks.
    // shared_from_this needs the request to be owned by a shared_ptr already.
    auto self = shared_from_this();  // the handlers keep this request until it is finalized
    fileDownloadRequest_->DownloadProgressChangedTo.Add([self](float progress) {
        // Works on a copy, because a callback may add or remove listeners. One removed during this
        // round can still get this progress value.
        auto listeners = self->listeners_;
        for (auto& l : listeners)
            if (l.progress) l.progress(progress);
    });
    fileDownloadRequest_->Succeded.Add([self](Web::FileDownloadRequest&) { self->OnDownloaded(); });
    fileDownloadRequest_->Failed.Add([self](Web::FileDownloadRequest& download) {
        self->Finalize(
            false, AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(download.StatusCode()));
    });
    fileDownloadRequest_->StartDownload();
}

int AssetFileDownloadRequest::AddListener(ProgressCallback progress, DownloadCallback succeeded,
                                          DownloadCallback failed) {
    int id = ++nextListener_;
    // Nothing is stored for a finished download: the matching callback runs before the id is
    // returned, and that id is not in the list.
    if (isDone_) {
        auto self = shared_from_this();
        if (isSuccessful_ && succeeded) succeeded(self);
        if (!isSuccessful_ && failed) failed(self);
        return id;
    }
    listeners_.push_back({id, std::move(progress), std::move(succeeded), std::move(failed)});
    return id;
}

void AssetFileDownloadRequest::RemoveListener(int id) {
    // With listeners 1 and 2, removing 1 leaves the transfer running and removing 2 cancels it.
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
    if (listeners_.empty() && !isDone_) CancelDownload();
}

void AssetFileDownloadRequest::CancelDownload() {
    if (isDone_) return;
    fileDownloadRequest_->CancelDownload();
}

void AssetFileDownloadRequest::OnDownloaded() {
    if (isDone_) return;
    std::optional<std::string> contentType =
        fileDownloadRequest_->GetResponseHeader("Content-Type");
    const std::string extension =
        contentType ? AssetMetadata::FileExtensionForMimeType(*contentType) : std::string();
    // The name without extension stays the key of the meta file. It is copied, as
    // relativeSavePath_ changes at the end.
    const std::string base = relativeSavePath_;
    // Read before CreateFileMeta writes the new meta, because the old extension is needed below to
    // find the older file.
    auto previous = Cache::LoadFileMeta(base + Cache::MetaExtension);
    std::error_code ec;
    // Gone at once if anything below fails: the cache keeps no file its meta does not describe.
    auto discard = [&] {
        fs::remove(Cache::FullPath(base), ec);
        if (!extension.empty()) fs::remove(Cache::FullPath(base + extension), ec);
    };
    if (!extension.empty()) {
        // With the extension ".png", "a/b" becomes "a/b.png". When no extension is known, the file
        // stays under the bare name.
        fs::rename(Cache::FullPath(base), Cache::FullPath(base + extension), ec);
        if (ec) {
            error_ = "Unhandled IO exception during file download.\n" + ec.message() + " ";
            discard();
            return Finalize(false, ec.value() == ENOSPC
                                       ? AssetsRequestStatusCode::NoSpaceOnDisk
                                       : AssetsRequestStatusCode::ResourceSaveFailed);
        }
    }
    try {
        Cache::CreateFileMeta(base, version_, contentType, extension, url_);
    } catch (const InvalidOperationException&) {
        error_ = "Could not create meta file for asset '" + base + "' in version '" +
                 std::to_string(version_) + "'. The file might be corrupted.";
        discard();
        return Finalize(false, AssetsRequestStatusCode::ResourceSaveFailed);
    } catch (const std::system_error& e) {
        // A used-up disk quota counts as a full disk.
        const bool full = e.code().value() == ENOSPC || e.code().value() == EDQUOT;
        error_ =
            full ? std::string("There is no space on the disk to download the file")
                 : "Unhandled IO exception during file download.\n" + std::string(e.what()) + " ";
        discard();
        // The old meta (if any) now names a file that is gone: drop it too.
        fs::remove(Cache::FullPath(base + Cache::MetaExtension), ec);
        return Finalize(false, full ? AssetsRequestStatusCode::NoSpaceOnDisk
                                    : AssetsRequestStatusCode::ResourceSaveFailed);
    }
    // A file of the older version stored under another extension is no longer described.
    if (previous && previous->fileExtension != extension)
        fs::remove(Cache::FullPath(base + previous->fileExtension), ec);
    // Must come before Finalize, so that listeners asking for DestinationPath get the final name.
    relativeSavePath_ = base + extension;
    Finalize(true, AssetsRequestStatusCode::Success);
}

void AssetFileDownloadRequest::Finalize(bool success, int32_t statusCode) {
    if (isDone_) return;
    // Set before the callbacks run: a listener added from inside one is then answered at once, and
    // a removal there doesn't cancel anything.
    isDone_ = true;
    isSuccessful_ = success;
    statusCode_ = statusCode;
    // Keeps the request alive to the end of this method, as the Clear calls may drop the last
    // other reference.
    auto self = shared_from_this();
    // Moved out, so that callbacks can change listeners_ without disturbing this loop.
    auto listeners = std::move(listeners_);
    listeners_.clear();
    for (auto& l : listeners) {
        if (success && l.succeeded) l.succeeded(self);
        if (!success && l.failed) l.failed(self);
    }
    // The downloader's handlers hold this request; let go of them now that it is final.
    fileDownloadRequest_->DownloadProgressChangedTo.Clear();
    fileDownloadRequest_->Succeded.Clear();
    fileDownloadRequest_->Failed.Clear();
}

}  // namespace Talvane::Assets

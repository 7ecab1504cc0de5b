/*
 * Ends an asset request, either with the outcome of its work or by cancelling its download. Both
 * ways lead to End, which lets only the first caller through, so a late Finish after a cancel
 * changes nothing. Subclasses hear of the end through OnFinished.
 */
#include "assets/AssetRequest.h"

#include "assets/AssetsRequestStatusCode.h"
#include "foundation/logger/Log.h"

namespace Talvane::Assets {

void AssetRequest::Finish(bool success) {
    if (done_) return;
    if (success) {
        Log::Info("Asset request has been completed.");
    } else if (error_.empty()) {
        error_ = "Unknown texture request error.";
        statusCode_ = AssetsRequestStatusCode::UnknownError;
        Log::Error("Asset request finished with an unknown error.");
    } else {
        Log::ErrorFormat("Asset request finished with an error: \"{0}\".", error_);
    }
    End(success, 1.0f);
}

void AssetRequest::End(bool success, float progress) {
    if (done_) return;
    successful_ = success;
    SetProgress(progress);
    // Set before OnFinished, so that whoever is told of the end sees a finished request, and a
    // nested Finish returns at its guard.
    done_ = true;
    state_ = AssetRequestState::Idle;
    OnFinished();
}

void AssetRequest::CancelDownload() {
    if (done_ || state_ != AssetRequestState::Downloading) {
        Log::Warning("Cannot cancel request which is currently not downloading file.");
        return;
    }
    // Marked done first: the download's own failure, which the cancel causes, finds the
    // request finished and leaves it alone.
    error_ = "Client closed the request.";
    statusCode_ = AssetsRequestStatusCode::ClientClosedRequest;
    auto download = FileDownloadRequest;
    // Taken out before End, because the code it notifies may change these members.
    auto detach = std::move(detachDownload);
    End(false, 1.0f);
    if (detach)
        detach();
    else if (download)
        download->CancelDownload();
}

}  // namespace Talvane::Assets

/*
 * Drives one web transfer into a file and turns its outcome into a downloader status and events.
 * StartDownload checks the destination and creates its folder before it sends; the web request
 * then calls back into OnProgress and OnCompleted. Each outcome ends in Succeed or Fail, which set
 * the state and then pass through Raise. The `finished_` flag guards the entry points, so a late
 * callback or cancel after the end does nothing. Instances must be owned by a shared_ptr, because
 * the code calls shared_from_this.
 */
#include "assets/web/FileDownloadRequest.h"

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "assets/web/FileDownloaderStatusCode.h"
#include "engine/io/WebRequest.h"
#include "foundation/logger/Log.h"
#include "foundation/utility/ThreadUtility.h"

namespace Talvane::Web {
namespace fs = std::filesystem;
using Engine::WebRequestResult;

namespace {
// An exhausted user quota (EDQUOT) is reported the same way as a full device.
bool IsDiskFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}
constexpr const char* kNoSpace = "There is no space on the disk to download the file";
}  // namespace

FileDownloadRequest::FileDownloadRequest(std::string fileUrl, std::string destinationPath,
                                         int32_t timeout)
    : fileUrl_(std::move(fileUrl)),
      destinationPath_(std::move(destinationPath)),
      timeout_(timeout) {}

// The folder is resolved here, once; a later change of the engine's paths does not move the
// destination.
FileDownloadRequest::FileDownloadRequest(std::string fileUrl, const std::string& relativePath,
                                         TargetDirectory targetDirectory, int32_t timeout)
    : FileDownloadRequest(std::move(fileUrl), ResolvePath(relativePath, targetDirectory), timeout) {
}

FileDownloadRequest::~FileDownloadRequest() = default;

long FileDownloadRequest::HttpStatusCode() const {
    return request_ ? request_->responseCode() : 0;
}

std::optional<std::string> FileDownloadRequest::GetResponseHeader(std::string_view name) const {
    if (!request_) return std::nullopt;
    return request_->GetResponseHeader(name);
}

void FileDownloadRequest::StartDownload() {
    if (started_ || finished_) return;
    started_ = true;
    std::error_code ec;
    // With an error code, exists() returns false instead of throwing when the check itself fails,
    // so the download then goes on.
    if (!OverwriteIfExists && fs::exists(destinationPath_, ec)) {
        Fail(FileDownloaderStatusCode::FileAlreadyExist,
             "Destination target file (" + destinationPath_ +
                 ") exists. Set OverwriteIfExists to true, if you want to enable file "
                 "overwrites.");
        return;
    }
    fs::path parent = fs::path(destinationPath_).parent_path();
    // create_directories also returns false when the folder already exists, so only a false result
    // with an error set is a failure. The parent is empty for a bare file name, which needs no
    // folder.
    if (!parent.empty() && !fs::create_directories(parent, ec) && ec) {
        if (IsDiskFull(ec.value()))
            Fail(FileDownloaderStatusCode::NoSpaceOnDisk, kNoSpace);
        else
            Fail(FileDownloaderStatusCode::FileSaveFailed,
                 "Unhandled IO exception during file download.\n" + ec.message() + " ");
        return;
    }
    request_ = Engine::WebRequest::Download(fileUrl_, destinationPath_);
    // Milliseconds become whole seconds, rounded up: 1500 gives 2, and 1 gives 1 rather than 0.
    if (timeout_ > 0) request_->SetStallTimeout(std::ceil(timeout_ / 1000.0));
    // The handlers hold this request, so it lives until the transfer has ended.
    auto self = shared_from_this();
    request_->Completed.Add([self](Engine::WebRequest& r) { self->OnCompleted(r); });
    request_->ProgressChanged.Add([self](Engine::WebRequest& r) { self->OnProgress(r); });
    // Sent last, so that no completion or progress can come before the handlers are attached.
    request_->Send();
}

void FileDownloadRequest::CancelDownload() {
    if (finished_) return;
    if (request_) {
        request_->Abort();  // completes as Cancelled in the next main-thread drain
        return;
    }
    // Nothing was sent yet, so the failure is raised from here; marking the request as started
    // keeps a later StartDownload from sending it.
    started_ = true;
    Fail(FileDownloaderStatusCode::WebRequestCanceled, "Request has been cancelled.");
}

void FileDownloadRequest::OnProgress(Engine::WebRequest& request) {
    if (finished_) return;
    float progress = request.Progress();
    int percent = static_cast<int>(std::floor(progress * 100.0f));
    // Events go out only when the whole percent changes: 0.426 and 0.429 both floor to 42 and
    // report 0.42 once. The initial -1 lets 0 percent through.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    downloadProgress_ = static_cast<float>(percent) / 100.0f;
    auto self = shared_from_this();
    // The progress is read when this runs, not when it is made, so a delayed call reports the
    // newest value.
    auto raise = [self] {
        self->DownloadProgressChanged.Invoke(*self);
        self->DownloadProgressChangedTo.Invoke(self->downloadProgress_);
    };
    if (DispatchEventsInMainThread)
        Utility::ThreadUtility::ExecuteOnMainThread(raise);
    else
        raise();
}

void FileDownloadRequest::OnCompleted(Engine::WebRequest& request) {
    if (finished_) return;
    const long http = request.responseCode();
    switch (request.result()) {
        case WebRequestResult::Success: {
            // A transfer can succeed while its HTTP status is outside 2xx, so the status is
            // checked as well.
            int32_t status = FileDownloaderStatusCode::AnalyzeHttpStatusCode(http);
            if (status == FileDownloaderStatusCode::Success) return Succeed();
            // An answer that is not the file (a redirect without a target): it was saved, and
            // must not stay where the file belongs.
            std::error_code ec;
            fs::remove(destinationPath_, ec);
            return Fail(status, "HTTP " + std::to_string(http));
        }
        case WebRequestResult::ProtocolError:
            return Fail(FileDownloaderStatusCode::AnalyzeHttpStatusCode(http), request.error());
        case WebRequestResult::ConnectionError: {
            // No answer at all counts as a bad request; an answer that broke off after a
            // success status must not read as success.
            int32_t status = http == 0 ? FileDownloaderStatusCode::BadWebRequest
                                       : FileDownloaderStatusCode::AnalyzeHttpStatusCode(http);
            // A connection lost after a 200 would map to Success and becomes ServerError here; one
            // lost after a 404 stays BadWebRequest.
            if (status == FileDownloaderStatusCode::Success)
                status = FileDownloaderStatusCode::ServerError;
            return Fail(status, request.error());
        }
        case WebRequestResult::Timeout:
            return Fail(FileDownloaderStatusCode::Timeout, "Request timed out.");
        case WebRequestResult::Cancelled:
            return Fail(FileDownloaderStatusCode::WebRequestCanceled,
                        "Request has been cancelled.");
        case WebRequestResult::DataProcessingError:
            if (IsDiskFull(request.systemError()))
                return Fail(FileDownloaderStatusCode::NoSpaceOnDisk, kNoSpace);
            return Fail(FileDownloaderStatusCode::FileSaveFailed,
                        "Unhandled IO exception during file download.\n" + request.error() + " ");
        case WebRequestResult::InvalidRequest:
            return Fail(FileDownloaderStatusCode::BadWebRequest, request.error());
        // Falls out of the switch to the UnknownError below, as does a result that has no case.
        case WebRequestResult::InProgress:
            break;
    }
    Fail(FileDownloaderStatusCode::UnknownError,
         "Unhandled exception during file download.\n" + request.error() + " ");
}

void FileDownloadRequest::Succeed() {
    finished_ = true;
    completed_ = true;
    statusCode_ = FileDownloaderStatusCode::Success;
    // Set without a progress event; listeners learn of the end through Succeded and Executed.
    downloadProgress_ = 1.0f;
    Raise(Succeded);
}

// `completed_` stays false and the progress keeps its last value, so IsFinished with Completed
// false means failure.
void FileDownloadRequest::Fail(int32_t statusCode, std::string error) {
    finished_ = true;
    statusCode_ = statusCode;
    error_ = std::move(error);
    Raise(Failed);
}

// `event` is a member of this object and is captured by reference; the captured `self` keeps it
// alive until the lambda has run. Without main-thread dispatch the handlers run on the calling
// thread, possibly before StartDownload returns.
void FileDownloadRequest::Raise(Engine::Event<FileDownloadRequest&>& event) {
    auto self = shared_from_this();
    auto raise = [self, &event] {
        event.Invoke(*self);
        self->Executed.Invoke(*self);
    };
    if (DispatchEventsInMainThread)
        Utility::ThreadUtility::ExecuteOnMainThread(raise);
    else
        raise();
}

}  // namespace Talvane::Web

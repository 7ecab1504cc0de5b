#pragma once
// The framework's file downloader: one HTTP GET whose body goes to a file.
//
// The body is written to a temporary file beside the destination, synced, and renamed over the
// destination only when the transfer completed; a failed, cancelled or interrupted download
// leaves the destination as it was. A transfer that receives less than a byte a second for the
// time-out (counted in real seconds, whatever the game's time scale) fails with Timeout. The
// request finishes exactly once: Succeded or Failed, then Executed, on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "assets/TargetDirectory.h"
#include "engine/core/Event.h"

namespace Engine {
class WebRequest;
}

namespace Talvane::Web {

class FileDownloadRequest : public std::enable_shared_from_this<FileDownloadRequest> {
public:
    // The default of DispatchEventsInMainThread for new requests.
    static inline bool DispatchEventsToMainThreadByDefault = true;

    // `timeout` in milliseconds; 0 keeps the web client's own stall limit.
    FileDownloadRequest(std::string fileUrl, std::string destinationPath, int32_t timeout = 0);
    FileDownloadRequest(std::string fileUrl, const std::string& relativePath,
                        TargetDirectory targetDirectory, int32_t timeout = 0);
    ~FileDownloadRequest();

    Engine::Event<float> DownloadProgressChangedTo;
    Engine::Event<FileDownloadRequest&> DownloadProgressChanged;
    Engine::Event<FileDownloadRequest&> Succeded;
    Engine::Event<FileDownloadRequest&> Failed;
    // After either outcome.
    Engine::Event<FileDownloadRequest&> Executed;

    bool OverwriteIfExists = false;
    bool DispatchEventsInMainThread = DispatchEventsToMainThreadByDefault;

    float DownloadProgress() const { return downloadProgress_; }
    bool Completed() const { return completed_; }
    bool IsStarted() const { return started_; }
    bool IsFinished() const { return finished_; }
    const std::string& Error() const { return error_; }
    int32_t StatusCode() const { return statusCode_; }
    const std::string& FileUrl() const { return fileUrl_; }
    const std::string& DestinationPath() const { return destinationPath_; }
    int32_t Timeout() const { return timeout_; }
    // HTTP status of the answer; 0 when none came.
    long HttpStatusCode() const;
    // A header of the answer (the name's case is ignored).
    std::optional<std::string> GetResponseHeader(std::string_view name) const;

    // Starts the transfer once; later calls do nothing.
    void StartDownload();
    // Ends the transfer; it fails with WebRequestCanceled. Nothing once finished.
    void CancelDownload();

private:
    void OnCompleted(Engine::WebRequest& request);
    void OnProgress(Engine::WebRequest& request);
    void Succeed();
    void Fail(int32_t statusCode, std::string error);
    void Raise(Engine::Event<FileDownloadRequest&>& event);

    std::string fileUrl_;
    std::string destinationPath_;
    int32_t timeout_ = 0;
    std::shared_ptr<Engine::WebRequest> request_;
    float downloadProgress_ = 0.0f;
    int lastPercent_ = -1;
    bool started_ = false;
    bool finished_ = false;
    bool completed_ = false;
    std::string error_;
    int32_t statusCode_ = 0;
};

}  // namespace Talvane::Web

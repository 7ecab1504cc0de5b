#pragma once
// A download into the asset cache: the file downloader saves the body, then the file gets the
// extension its content type gives and its meta file is written (in that order, so that a
// meta file always describes a complete file). A failed download leaves the cache as it was.
//
// Several callers may listen to one download (the assets service shares the download of a
// temporary resource between requests for the same address); each listener's callbacks run
// once, on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assets/IAssetFileDownloadRequest.h"

namespace Talvane::Web {
class FileDownloadRequest;
}

namespace Talvane::Assets {

class AssetFileDownloadRequest final
    : public IAssetFileDownloadRequest,
      public std::enable_shared_from_this<AssetFileDownloadRequest> {
public:
    // `relativeSavePath` in the persistent data folder; `timeout` in milliseconds without
    // progress.
    AssetFileDownloadRequest(std::string url, std::string relativeSavePath, uint32_t version,
                             int32_t timeout);
    ~AssetFileDownloadRequest() override;

    // A download that needs no transfer (the file is cached already, or may not be downloaded
    // now): finished at once with this outcome.
    static std::shared_ptr<AssetFileDownloadRequest> MakeFinished(std::string url,
                                                                  std::string relativeSavePath,
                                                                  uint32_t version, bool success,
                                                                  int32_t statusCode,
                                                                  std::string error = {});

    bool IsDone() const override { return isDone_; }
    bool IsSuccessful() const override { return isSuccessful_; }
    int32_t StatusCode() const override { return statusCode_; }
    void SetStatusCode(int32_t statusCode) override { statusCode_ = statusCode; }
    std::string Error() const override;
    std::string DestinationPath() const override;
    std::string FileUrl() const override { return url_; }
    void StartDownload(ProgressCallback downloadProgressChangedTo,
                       DownloadCallback downloadSucceeded,
                       DownloadCallback downloadFailed) override;
    void StartDownload() override { StartDownload({}, {}, {}); }
    // Ends the transfer for every listener.
    void CancelDownload() override;

    // Adds a listener (before or after the start); returns its id. A finished download calls
    // the outcome callback at once.
    int AddListener(ProgressCallback progress, DownloadCallback succeeded, DownloadCallback failed);
    // Removes a listener without calling it; when none is left, the transfer is cancelled.
    void RemoveListener(int id);
    bool IsStarted() const { return downloadStarted_; }
    // Relative to the persistent data folder; gains the extension after a successful download.
    const std::string& RelativeSavePath() const { return relativeSavePath_; }
    uint32_t Version() const { return version_; }
    const std::shared_ptr<Web::FileDownloadRequest>& fileDownloadRequest() const {
        return fileDownloadRequest_;
    }

private:
    struct Listener {
        int id = 0;
        ProgressCallback progress;
        DownloadCallback succeeded;
        DownloadCallback failed;
    };
    void OnDownloaded();
    void Finalize(bool success, int32_t statusCode);

    std::string url_;
    std::string relativeSavePath_;
    uint32_t version_ = 0;
    std::shared_ptr<Web::FileDownloadRequest> fileDownloadRequest_;
    std::vector<Listener> listeners_;
    int nextListener_ = 0;
    bool downloadStarted_ = false;
    bool isDone_ = false;
    bool isSuccessful_ = false;
    int32_t statusCode_ = 0;
    std::string error_;  // set when the failure is ours, not the downloader's
};

}  // namespace Talvane::Assets

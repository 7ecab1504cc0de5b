#pragma once
// A file download into the asset cache, as callers of the assets service see it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Talvane::Assets {

class IAssetFileDownloadRequest;
// Download callbacks receive the request; null only where a download could not even be
// created (an empty address).
using DownloadCallback = std::function<void(const std::shared_ptr<IAssetFileDownloadRequest>&)>;
using ProgressCallback = std::function<void(float progress)>;

class IAssetFileDownloadRequest {
public:
    virtual ~IAssetFileDownloadRequest() = default;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    // An assets status (AssetsRequestStatusCode).
    virtual int32_t StatusCode() const = 0;
    virtual void SetStatusCode(int32_t statusCode) = 0;
    virtual std::string Error() const = 0;
    // Absolute path of the saved file (with the extension its content type gave it).
    virtual std::string DestinationPath() const = 0;
    virtual std::string FileUrl() const = 0;
    // Starts once; `downloadProgressChangedTo` gets 0 to 1, and exactly one of the two
    // outcome callbacks is called, on the main thread.
    virtual void StartDownload(ProgressCallback downloadProgressChangedTo,
                               DownloadCallback downloadSucceeded,
                               DownloadCallback downloadFailed) = 0;
    virtual void StartDownload() = 0;
    virtual void CancelDownload() = 0;
};

}  // namespace Talvane::Assets

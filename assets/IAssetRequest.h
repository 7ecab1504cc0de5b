#pragma once
// A request for a resource, as callers of the assets service see it: it may download the file,
// then loads it into memory, and finishes once, successful or not.

#include <cstdint>
#include <string>

namespace Talvane::Assets {

enum class AssetRequestState { Idle = 0, Downloading = 1, Loading = 2 };

class IAssetRequest {
public:
    virtual ~IAssetRequest() = default;
    virtual AssetRequestState State() const = 0;
    virtual bool IsDone() const = 0;
    virtual bool IsSuccessful() const = 0;
    virtual const std::string& Error() const = 0;
    // An assets status (AssetsRequestStatusCode).
    virtual int32_t StatusCode() const = 0;
    virtual float Progress() const = 0;
    // Cancels the download; only warns when the request is not downloading.
    virtual void CancelDownload() = 0;
};

}  // namespace Talvane::Assets

#pragma once
// Status codes of asset requests, and the conversion from the file downloader's codes.

#include <cstdint>
#include <string>

namespace Talvane::Assets {

class AssetsRequestStatusCode {
public:
    static constexpr int32_t Success = 0;
    static constexpr int32_t UnknownError = 1;
    static constexpr int32_t ResourceSaveFailed = 100;
    static constexpr int32_t NoSpaceOnDisk = 101;
    static constexpr int32_t ResourceLoadFailed = 200;
    static constexpr int32_t BadWebRequest = 400;
    static constexpr int32_t WebRequestCanceled = 401;
    static constexpr int32_t AlreadyDownloading = 402;
    static constexpr int32_t ClientClosedRequest = 499;
    static constexpr int32_t ServerError = 500;

    // The code's text; empty for a value without one.
    static std::string GetMessage(int32_t statusCode);
    // A file downloader status (Talvane::Web::FileDownloaderStatusCode) as an assets status.
    static int32_t AnalyzeFileDownloaderStatusCode(int32_t fileDownloaderStatusCode);
};

}  // namespace Talvane::Assets

#pragma once
// Status codes of the framework's file downloader.

#include <cstdint>
#include <string>

namespace Talvane::Web {

class FileDownloaderStatusCode {
public:
    static constexpr int32_t Success = 0;
    static constexpr int32_t UnknownError = 1;
    static constexpr int32_t Timeout = 2;
    static constexpr int32_t FileSaveFailed = 100;
    static constexpr int32_t NoSpaceOnDisk = 101;
    static constexpr int32_t FileAlreadyExist = 102;
    static constexpr int32_t BadWebRequest = 400;
    static constexpr int32_t WebRequestCanceled = 401;
    static constexpr int32_t ServerError = 500;

    // The code's text; empty for a value without one.
    static std::string GetMessage(int32_t statusCode);
    // An HTTP status as a downloader status: 2xx is Success, 5xx ServerError, anything else
    // (1xx, an unfollowed 3xx, 4xx, no answer) BadWebRequest.
    static int32_t AnalyzeHttpStatusCode(long httpStatusCode);
};

}  // namespace Talvane::Web

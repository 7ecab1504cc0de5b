/*
 * Maps downloader status codes to fixed English texts and folds HTTP statuses into those codes,
 * with no state kept between calls.
 */
#include "assets/web/FileDownloaderStatusCode.h"

namespace Talvane::Web {

std::string FileDownloaderStatusCode::GetMessage(int32_t statusCode) {
    switch (statusCode) {
        case Success:
            return "File has been successfully downloaded.";
        case UnknownError:
            return "Unknown file downloading error.";
        case Timeout:
            return "Request timed out.";
        case FileSaveFailed:
            return "Unknown error while saving file on disk.";
        case NoSpaceOnDisk:
            return "Not enough space on disk to save file.";
        case FileAlreadyExist:
            return "Destination target file exists. Set OverwriteIfExists to true, if you want to "
                   "enable file overwrites";
        case BadWebRequest:
            return "Invalid web request.";
        // The value is 401, so a raw HTTP 401 passed in unconverted would get this text;
        // AnalyzeHttpStatusCode turns it into 400 first.
        case WebRequestCanceled:
            return "Web request has been cancelled.";
        case ServerError:
            return "Unknown server error.";
        default:
            return {};
    }
}

int32_t FileDownloaderStatusCode::AnalyzeHttpStatusCode(long httpStatusCode) {
    if (httpStatusCode >= 200 && httpStatusCode <= 299) return Success;
    // Both ends are inclusive and the exact status is lost: 503 becomes 500, while 404, 304 and 0
    // fall through to 400.
    if (httpStatusCode >= 500 && httpStatusCode <= 599) return ServerError;
    return BadWebRequest;
}

}  // namespace Talvane::Web

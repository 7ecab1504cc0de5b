/*
 * Gives the text for an assets status code and converts the file downloader's codes into assets
 * codes. The conversion goes by named constant, so the two sets of numbers need not agree, and an
 * unfamiliar value ends as an unknown error instead of passing through.
 */
#include "assets/AssetsRequestStatusCode.h"

#include "assets/web/FileDownloaderStatusCode.h"

namespace Talvane::Assets {

std::string AssetsRequestStatusCode::GetMessage(int32_t statusCode) {
    switch (statusCode) {
        case Success:
            return "Loading the resource has loaded successfully.";
        case UnknownError:
            return "Unknown assets request error.";
        case ResourceSaveFailed:
            return "Unknown error while saving the resource on disk.";
        case NoSpaceOnDisk:
            return "Not enough space on disk to save the resource.";
        case ResourceLoadFailed:
            return "Unknown error while loading the resource to memory.";
        case BadWebRequest:
            return "Invalid web request. Check settings of the resource variant in the config.";
        case WebRequestCanceled:
            return "Web request has been cancelled.";
        case AlreadyDownloading:
            return "Already downloading the assets resource by another request.";
        case ClientClosedRequest:
            return "Client closed the request.";
        case ServerError:
            return "Unknown server error.";
        // An empty text marks a code without a message, so a caller can tell it from UnknownError,
        // which has one.
        default:
            return {};
    }
}

// ResourceLoadFailed, AlreadyDownloading and ClientClosedRequest never come out of this
// conversion: they describe events outside the downloader and are set directly by the code that
// meets them.
int32_t AssetsRequestStatusCode::AnalyzeFileDownloaderStatusCode(int32_t code) {
    using Web::FileDownloaderStatusCode;
    switch (code) {
        case FileDownloaderStatusCode::Success:
            return Success;
        case FileDownloaderStatusCode::FileSaveFailed:
        // A file that already exists counts as a failed save, since the assets codes have no
        // separate value for it.
        case FileDownloaderStatusCode::FileAlreadyExist:
            return ResourceSaveFailed;
        case FileDownloaderStatusCode::NoSpaceOnDisk:
            return NoSpaceOnDisk;
        case FileDownloaderStatusCode::BadWebRequest:
            return BadWebRequest;
        case FileDownloaderStatusCode::WebRequestCanceled:
            return WebRequestCanceled;
        case FileDownloaderStatusCode::ServerError:
            return ServerError;
        default:  // UnknownError, Timeout and any other value
            return UnknownError;
    }
}

}  // namespace Talvane::Assets

#pragma once
// HTTP requests on libcurl. Transfers run on one worker thread; everything a caller sees
// (the result fields, Completed, ProgressChanged) changes on the main thread, in the frame's
// main-thread queue phase. A routine can wait for one:
//
//     auto request = WebRequest::Get(url)->SetTimeout(10).Send();
//     co_await request;
//     if (request->result() == WebRequestResult::Success) Use(request->text());
//
// The request stays alive until it has completed even if the caller lets go of it, so a
// fire-and-forget POST is fine. Handlers run once and are then dropped, so a handler may hold
// the request without keeping it alive forever.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Event.h"

namespace Engine {

enum class WebRequestResult {
    InProgress,
    Success,              // an answer arrived with a status below 400 (a redirect not followed too)
    ProtocolError,        // an answer with status 400 or more (404, 503, ...)
    ConnectionError,      // no answer: refused, unresolved host, TLS failure, too many redirects
    Timeout,              // the time limit passed, or the transfer stalled
    Cancelled,            // Abort, or Shutdown
    DataProcessingError,  // the answer could not be kept (file not writable, body too large)
    InvalidRequest,       // refused before sending: bad URL or scheme, a bad header
};
const char* ToString(WebRequestResult result);

namespace detail {
struct WebTransfer;
}

class WebRequest final : public IAsyncOperation, public std::enable_shared_from_this<WebRequest> {
public:
    static std::shared_ptr<WebRequest> Get(std::string url);
    static std::shared_ptr<WebRequest> Post(std::string url, std::string body,
                                            std::string contentType = "application/json");
    // A GET whose body goes to `filePath`: written to a temporary file beside it and renamed
    // over it only on success. On any failure nothing is left behind and an older file at
    // that path stays as it was. Missing parent folders are created.
    static std::shared_ptr<WebRequest> Download(std::string url, std::string filePath);
    // Any method ("PUT", "DELETE", "HEAD", ...).
    static std::shared_ptr<WebRequest> Create(std::string method, std::string url);

    // Set-up, before Send. Header names and values with line breaks are refused at Send.
    WebRequest& SetRequestHeader(std::string name, std::string value);
    WebRequest& SetBody(std::string body);
    // The whole request's time limit; 0 (the default), a negative, NaN or infinite value for
    // none. A transfer that stalls ends as Timeout either way (SetStallTimeout).
    WebRequest& SetTimeout(double seconds);
    // On by default (up to 10 hops). When off, a redirect is the answer: its status and its
    // "Location" header are what the caller sees. An https request is never redirected to
    // plain http: that ends it as a ConnectionError.
    WebRequest& SetFollowRedirects(bool follow);
    // Largest body kept in memory; more is a DataProcessingError. Downloads have no limit.
    WebRequest& SetMaxResponseBytes(uint64_t bytes);
    // How long a transfer may go on receiving less than a byte a second (counted in real
    // seconds by the worker) before it ends as Timeout; 60 s by default, at least 1 s.
    WebRequest& SetStallTimeout(double seconds);

    // Starts the transfer (once; later calls do nothing) and returns the request.
    std::shared_ptr<WebRequest> Send();
    // Ends the request now as Cancelled; Completed still runs, in the next main-thread drain.
    void Abort();

    // Raised once when the request ends, whatever the result; main thread.
    Event<WebRequest&> Completed;
    // Raised when more of the answer arrived (at most once per main-thread drain).
    Event<WebRequest&> ProgressChanged;

    bool IsDone() const override { return done_; }
    // Fraction of the answer received when its length is known; 1 once done.
    float Progress() const override { return done_ ? 1.0f : progress_; }

    WebRequestResult result() const { return result_; }
    bool isSent() const { return transfer_ != nullptr || done_; }
    // HTTP status of the last answer; 0 when there was none.
    long responseCode() const { return responseCode_; }
    // Empty on success; otherwise what went wrong, for logs.
    const std::string& error() const { return error_; }
    // The errno of a failed file write or rename of a download (ENOSPC when the disk is
    // full); 0 otherwise.
    int systemError() const { return systemError_; }
    // The body (not for downloads).
    const std::string& text() const { return text_; }
    // Headers of the last answer, in arrival order; names as sent. Lookup ignores case.
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& responseHeaders() const {
        return responseHeaders_;
    }
    uint64_t downloadedBytes() const { return downloadedBytes_; }
    const std::string& url() const { return url_; }
    // Where the answer came from after redirects.
    const std::string& finalUrl() const { return finalUrl_; }
    const std::string& method() const { return method_; }
    const std::string& downloadPath() const { return downloadPath_; }

    // Ends every request in flight (as Cancelled, without raising their events, since their
    // owners may be gone) and stops the worker thread. The next Send starts it again. Runs at
    // exit and on an engine reset.
    static void Shutdown();
    // A PEM file of certificates to trust for https in place of the system's store; empty
    // (the default) for the system's. Read when a request is sent. Verification of the peer
    // and of its host name stays on either way.
    static void SetCaFile(std::string path);
    static std::string caFile();
    // Requests sent and not yet completed.
    static size_t InFlight();

    // Use the factories.
    struct Private {};
    WebRequest(Private, std::string method, std::string url);
    ~WebRequest() override;

private:
    friend struct detail::WebTransfer;
    void Finish(WebRequestResult result, std::string error, bool raise);
    void DeliverProgress(uint64_t now, uint64_t total);

    std::string method_;
    std::string url_;
    std::string finalUrl_;
    std::string body_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    std::string downloadPath_;
    double timeout_ = 0.0;
    double stallTimeout_ = 60.0;
    bool followRedirects_ = true;
    uint64_t maxResponseBytes_ = 64ull << 20;

    std::shared_ptr<detail::WebTransfer> transfer_;
    bool done_ = false;
    float progress_ = 0.0f;
    WebRequestResult result_ = WebRequestResult::InProgress;
    long responseCode_ = 0;
    std::string error_;
    int systemError_ = 0;
    std::string text_;
    std::vector<std::pair<std::string, std::string>> responseHeaders_;
    uint64_t downloadedBytes_ = 0;
};

}  // namespace Engine

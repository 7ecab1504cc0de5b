/*
 * Sends HTTP requests through curl's multi interface on one worker thread and reports the results
 * on the main thread. Send copies a request's settings into a WebTransfer, records the pair in
 * Live() and submits the transfer; the worker sets it up, runs it and gathers the answer in that
 * record. A completion travels back through Lockstep and a progress report through
 * MainThreadQueue, and both look the transfer up in Live() before touching the request. Abort and
 * Shutdown take requests out of that map, so a report that arrives late finds nothing and is
 * dropped. Downloads go to a temporary file that is renamed into place on success and removed
 * otherwise.
 */
#include "engine/io/WebRequest.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/core/Ascii.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Lockstep.h"
#include "engine/core/MainThreadQueue.h"

#ifndef BILLOW_VERSION
// Fallback when the build defines no version. It must stay a string literal, because Setup joins
// it to the user agent text by literal concatenation.
#define BILLOW_VERSION "0"
#endif

// [SECTION] index
//   the transfer record the worker fills in
//   the worker thread (curl multi)
//   main-thread bookkeeping (requests in flight, engine reset)
//   WebRequest

namespace Engine {
namespace fs = std::filesystem;
using Header = std::pair<std::string, std::string>;

const char* ToString(WebRequestResult r) {
    switch (r) {
        case WebRequestResult::InProgress:
            return "InProgress";
        case WebRequestResult::Success:
            return "Success";
        case WebRequestResult::ProtocolError:
            return "ProtocolError";
        case WebRequestResult::ConnectionError:
            return "ConnectionError";
        case WebRequestResult::Timeout:
            return "Timeout";
        case WebRequestResult::Cancelled:
            return "Cancelled";
        case WebRequestResult::DataProcessingError:
            return "DataProcessingError";
        case WebRequestResult::InvalidRequest:
            return "InvalidRequest";
    }
    // Reached only by a value outside the cases above, such as an integer cast to the enum. With
    // no default case, a compiler can warn when a new enumerator is left out.
    return "?";
}

// ---------------------------------------------------------------------------------------
// [SECTION] the transfer record
// Everything the worker touches lives here, copied from the request at Send, so the worker
// never reads or writes the request itself.

namespace detail {
// The settings are written before Submit and only read afterwards, which is why they need no lock.
// The atomics are the fields both threads use during a transfer. The answer fields belong to the
// worker until the completion is queued, and to the main thread from then on.
struct WebTransfer {
    std::string method, url, body, downloadPath, tempPath, caFile;
    std::vector<Header> headers;
    double timeout = 0.0;
    double stallTimeout = 60.0;
    bool follow = true;
    // Limits only a body held in memory; a download to a file is not held to it.
    uint64_t maxBytes = 0;

    // Set by Abort on the main thread. The worker looks at it before setup, on each loop pass and
    // inside curl's progress callback.
    std::atomic<bool> cancel{false};
    // True while a progress report is queued, so a fast transfer has at most one waiting and
    // cannot flood the main thread.
    std::atomic<bool> progressPosted{false};
    std::atomic<uint64_t> dlNow{0}, dlTotal{0};

    // Worker only.
    CURL* easy = nullptr;
    // curl keeps a pointer to this list and does not copy it, so it has to live until the transfer
    // has ended.
    curl_slist* slist = nullptr;
    FILE* file = nullptr;
    std::string responseBody;
    std::vector<Header> responseHeaders;
    // curl writes into this array during the transfer, so it sits in the record, which outlives
    // the easy handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;
    bool writeFailed = false;
    // The first errno seen while writing the download. Deliver passes it on as systemError_ when
    // the result is DataProcessingError.
    int writeErrno = 0;
    // Body bytes handed over by curl, counted for memory and file bodies alike, including a chunk
    // that is then refused.
    uint64_t received = 0;
    uint64_t lastPosted = 0;
    std::weak_ptr<WebTransfer> self;  // for progress posts made from inside curl
    bool secure = false;              // an https request: its redirects stay on https
    uint64_t ticket = 0;              // its report's turn in lockstep (Engine::Lockstep)

    // The last owner may be the worker, a queued completion that is dropped (engine reset,
    // Shutdown) or the main thread: whoever it is takes the temporary file away, unless it
    // was renamed into place (which clears tempPath).
    ~WebTransfer() { Release(false); }

    // Main thread: hand the answer or the progress to the request.
    void Deliver(WebRequest& r, WebRequestResult result, std::string error, long status,
                 std::string finalUrl);
    void Progress(WebRequest& r);

    // Releases curl state and, unless it was renamed into place, the temporary file.
    void Release(bool keepTemp) {
        // The file is closed before its path is removed. Each pointer is nulled after use, so
        // Release may run again, as it does when the destructor follows an earlier call. A handle
        // that was added to the multi handle must be taken out of it before this is called.
        if (file) std::fclose(file);
        file = nullptr;
        if (!keepTemp && !tempPath.empty()) {
            std::error_code ec;
            fs::remove(tempPath, ec);
        }
        if (slist) curl_slist_free_all(slist);
        slist = nullptr;
        if (easy) curl_easy_cleanup(easy);
        easy = nullptr;
    }
};
}  // namespace detail

using detail::WebTransfer;

namespace {

// Main-thread bookkeeping, defined below; the worker reaches it only through posted work.
void DeliverCompletion(std::shared_ptr<WebTransfer> t, WebRequestResult result, std::string error,
                       long status, std::string finalUrl);
void DeliverProgress(std::shared_ptr<WebTransfer> t);

// ---------------------------------------------------------------------------------------
// [SECTION] the worker thread

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    // curl calls this on the worker for each piece of the body. Returning anything other than n
    // makes curl end the transfer with CURLE_WRITE_ERROR, and the flags set here tell Complete
    // which cause to report.
    auto* t = static_cast<WebTransfer*>(user);
    size_t n = size * count;
    t->received += n;
    if (t->file) {
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->writeFailed = true;
            t->writeErrno = errno;
            return 0;  // ends the transfer with a write error
        }
        return n;
    }
    // Tested before appending, so the held body never exceeds maxBytes. With a limit of 100 and 90
    // bytes held, a piece of 10 is taken and a piece of 20 is refused.
    if (t->responseBody.size() + n > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->responseBody.append(data, n);
    return n;
}

// Receives one header line per call. "Content-Type:  text/html" with its line ending is stored as
// "Content-Type" and "text/html". A line with no colon, such as the blank one that ends the
// headers, or with nothing before the colon is skipped without an error.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // Without this, the headers of a redirect would be mixed with those of the final answer,
        // and GetResponseHeader, which returns the first match, could return the redirect's value.
        t->responseHeaders.clear();  // a new answer (after a redirect or a 100 Continue)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        t->responseHeaders.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return n;
}

class Worker;
Worker& TheWorker();

// Owns the thread and the multi handle. mutex_ guards the queue, the stop flag and the handle's
// lifetime; apart from curl_multi_wakeup, which curl allows from other threads, the multi handle
// is driven by Run alone while the thread lives. The thread starts with the first Submit and can
// start again after Stop.
class Worker {
public:
    ~Worker() { Stop(); }

    void Submit(std::shared_ptr<WebTransfer> t) {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable()) Start();
        incoming_.push_back(std::move(t));
        // Ends the worker's current poll, or makes its next one return at once, so a new transfer
        // does not wait out the poll time.
        curl_multi_wakeup(multi_);
    }

    void Wake() {
        std::lock_guard lock(mutex_);
        // multi_ is null before the first Submit and after Stop, and then there is nothing to
        // wake. The lock keeps Stop from freeing the handle during the call.
        if (multi_) curl_multi_wakeup(multi_);
    }

    void Stop() {
        std::thread t;
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) return;
            stop_ = true;
            curl_multi_wakeup(multi_);
            // The thread is moved out so that join runs without the lock. Run takes the same mutex
            // to read stop_, so joining while holding it would deadlock.
            t = std::move(thread_);
        }
        t.join();
        std::lock_guard lock(mutex_);
        // Transfers the worker never picked up. No completion is sent for them; Shutdown finishes
        // their requests itself.
        for (auto& in : incoming_) in->Release(false);
        incoming_.clear();
        curl_multi_cleanup(multi_);
        multi_ = nullptr;
        // Cleared so that a later Submit can start a new thread that does not quit on its first
        // pass.
        stop_ = false;
    }

private:
    // Called by Submit with mutex_ held. The global curl setup happens once per process even when
    // the worker is started several times, and the multi handle exists before the thread that uses
    // it.
    void Start() {
        static std::once_flag globalInit;
        std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        thread_ = std::thread([this] { Run(); });
    }

    void Run() {
        // Shared ownership matters here: curl holds raw pointers to the record as callback data,
        // body and error buffer, so the record must live for as long as its easy handle is active.
        std::unordered_map<CURL*, std::shared_ptr<WebTransfer>> active;
        for (;;) {
            std::vector<std::shared_ptr<WebTransfer>> fresh;
            {
                std::lock_guard lock(mutex_);
                if (stop_) break;
                // Taking the whole queue by swap keeps the lock short, so Submit on the main
                // thread does not wait for setup or network work.
                fresh.swap(incoming_);
            }
            for (auto& t : fresh) {
                // Cancelled before it started, so there is no handle or file to undo, and Abort
                // posts the completion itself.
                if (t->cancel) continue;
                std::string why;
                if (!Setup(*t, why)) {
                    // Setup may have failed after creating the easy handle, so whatever it made is
                    // released before the failure is reported.
                    t->Release(false);
                    DeliverCompletion(t, WebRequestResult::DataProcessingError, why, 0, t->url);
                    continue;
                }
                curl_multi_add_handle(multi_, t->easy);
                active.emplace(t->easy, t);
            }
            for (auto it = active.begin(); it != active.end();) {
                if (it->second->cancel) {
                    // curl needs the handle out of the multi handle before Release cleans it up.
                    // No completion is sent, as Abort has already queued one.
                    curl_multi_remove_handle(multi_, it->first);
                    it->second->Release(false);
                    it = active.erase(it);
                } else {
                    ++it;
                }
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                auto it = active.find(msg->easy_handle);
                if (it == active.end()) continue;
                auto t = it->second;
                active.erase(it);
                curl_multi_remove_handle(multi_, t->easy);
                Complete(t, msg->data.result);
            }
            // Sleeps until there is socket activity, a wakeup from Submit, Wake or Stop, or 250 ms
            // have passed, whichever comes first.
            curl_multi_poll(multi_, nullptr, 0, 250, nullptr);
        }
        // Reached on Stop with transfers still running. They are dropped without a report, and
        // their temporary files are removed.
        for (auto& [easy, t] : active) {
            curl_multi_remove_handle(multi_, easy);
            t->Release(false);
        }
    }

    static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t,
                          curl_off_t) {
        auto* t = static_cast<WebTransfer*>(user);
        // A nonzero return makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK, so a cancel
        // takes effect even in the middle of curl's own work.
        if (t->cancel) return 1;
        t->dlTotal = static_cast<uint64_t>(dlTotal);
        t->dlNow = static_cast<uint64_t>(dlNow);
        // lastPosted changes only when a report is really claimed. If one is still queued, the
        // byte count goes on differing and a later callback tries again.
        if (static_cast<uint64_t>(dlNow) != t->lastPosted && !t->progressPosted.exchange(true)) {
            t->lastPosted = static_cast<uint64_t>(dlNow);
            // curl holds only a raw pointer, so the weak self reference supplies the shared owner
            // that the queued report needs.
            if (auto shared = t->self.lock()) DeliverProgress(std::move(shared));
        }
        return 0;
    }

    // Fills in the easy handle from the record. On false, why holds the message and the caller
    // releases whatever was made so far.
    bool Setup(WebTransfer& t, std::string& why) {
        t.easy = curl_easy_init();
        if (!t.easy) {
            why = "cannot create a transfer";
            return false;
        }
        if (!t.downloadPath.empty()) {
            std::error_code ec;
            fs::path parent = fs::path(t.downloadPath).parent_path();
            if (!parent.empty()) fs::create_directories(parent, ec);
            static std::atomic<uint64_t> counter{0};
            // The temporary file sits beside its target, so the later rename stays within one
            // folder. Process id and counter keep names apart: "a.bin" becomes "a.bin.part-1234-1"
            // for the first download of process 1234.
            t.tempPath = t.downloadPath + ".part-" + std::to_string(::getpid()) + "-" +
                         std::to_string(++counter);
            // The x mode refuses to open a file that already exists, so another download's data is
            // never overwritten. An error from creating the folders is not checked above, because
            // it shows up here as a failed open.
            t.file = std::fopen(t.tempPath.c_str(), "wbx");
            if (!t.file) {
                t.writeErrno = errno;
                why = "cannot write '" + t.tempPath +
                      "': " + std::error_code(errno, std::generic_category()).message();
                t.tempPath.clear();  // nothing of ours to remove
                return false;
            }
        }
        CURL* e = t.easy;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // Only the schemes this class is for, also after a redirect (never file:// or others).
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Never from https down to http: the answer would come unprotected.
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, t.secure ? "https" : "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.follow ? 1L : 0L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
        // Whole milliseconds: 2.5 seconds gives 2500, which then also limits connecting. With 120
        // seconds, connecting is still held to 30000 ms, as it is when there is no overall limit.
        long timeoutMs = static_cast<long>(t.timeout * 1000.0);
        if (timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         timeoutMs > 0 ? std::min(timeoutMs, 30000L) : 30000L);
        // Ends a transfer that stays below one byte per second for the stall time. curl takes
        // whole seconds, so 1.2 is rounded up to 2. The overall, connect and stall limits all
        // surface as Timeout in Complete.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(std::ceil(t.stallTimeout))));
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        if (!t.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t.caFile.c_str());
        curl_easy_setopt(e, CURLOPT_USERAGENT, "Billow/" BILLOW_VERSION);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        if (t.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (t.method == "HEAD") {
            // Tells curl that no body will follow the headers; a changed method name alone would
            // leave it waiting for one.
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else {
            // Setting the post fields makes curl build a POST, and the custom request name then
            // replaces the verb, which is how a PUT carries a body. GET and HEAD never reach this
            // branch, so a body set on them is not sent.
            if (t.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.c_str());
            if (t.method == "POST" || !t.body.empty()) {
                // The explicit size lets the body contain zero bytes and lets an empty POST
                // through. curl does not copy the data, so t.body must stay unchanged until the
                // transfer ends.
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(t.body.size()));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.c_str());
            }
        }
        // No "Expect: 100-continue" round trip for larger bodies.
        t.slist = curl_slist_append(t.slist, "Expect:");
        for (auto& [name, value] : t.headers) {
            // For an empty value curl needs the form "Name;" to send the header. Written as
            // "Name:", it would mean removing that header instead.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.slist = curl_slist_append(t.slist, line.c_str());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.slist);
        return true;
    }

    // Turns curl's result code into a WebRequestResult and a message, closes the download, frees
    // the curl state on the worker and then queues the completion.
    void Complete(const std::shared_ptr<WebTransfer>& t, CURLcode code) {
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        char* effective = nullptr;
        curl_easy_getinfo(t->easy, CURLINFO_EFFECTIVE_URL, &effective);
        // Copied now, because the string curl returns belongs to the easy handle that Release
        // frees below.
        std::string finalUrl = effective ? effective : t->url;
        WebRequestResult result;
        std::string error;
        if (code == CURLE_OK) {
            // curl counts any full answer as a success, so the status decides: 404 becomes
            // ProtocolError with "HTTP 404", while 304 is still Success.
            result = status >= 400 ? WebRequestResult::ProtocolError : WebRequestResult::Success;
            if (status >= 400) error = "HTTP " + std::to_string(status);
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            result = WebRequestResult::Timeout;
        } else if (code == CURLE_ABORTED_BY_CALLBACK) {
            result = WebRequestResult::Cancelled;
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL && t->secure && finalUrl != t->url) {
            result = WebRequestResult::ConnectionError;
            error = "refused a redirect from https to another scheme";
        } else if (code == CURLE_WRITE_ERROR && (t->tooLarge || t->writeFailed)) {
            result = WebRequestResult::DataProcessingError;
            error = t->tooLarge ? "response larger than " + std::to_string(t->maxBytes) + " bytes"
                                : "cannot write '" + t->tempPath + "'";
        } else {
            result = WebRequestResult::ConnectionError;
        }
        // Prefers curl's detailed text for this transfer and falls back to the general text for
        // the code when the buffer is empty.
        if (error.empty() && result != WebRequestResult::Success)
            error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
        bool keepTemp = false;
        if (t->file) {
            // The file is renamed into place on the main thread; make it whole on disk first,
            // so a cache entry that exists is never a truncated one.
            bool ok = std::fflush(t->file) == 0 && ::fsync(::fileno(t->file)) == 0;
            if (!ok && !t->writeErrno) t->writeErrno = errno;
            // fclose stands on the left so that it runs even when the flush failed; with the
            // operands swapped, the file would stay open.
            ok = std::fclose(t->file) == 0 && ok;
            if (!ok && !t->writeErrno) t->writeErrno = errno;
            t->file = nullptr;
            // Only a success is downgraded here. A transfer that had already failed keeps its
            // first, more useful cause.
            if (!ok && result == WebRequestResult::Success) {
                result = WebRequestResult::DataProcessingError;
                error = "cannot write '" + t->tempPath + "'";
            }
            // The body of a failed answer, such as the page sent with a 404, is not kept for a
            // download.
            keepTemp = result == WebRequestResult::Success;
        }
        t->Release(keepTemp);
        DeliverCompletion(t, result, std::move(error), status, std::move(finalUrl));
    }

    std::mutex mutex_;
    std::thread thread_;
    CURLM* multi_ = nullptr;
    bool stop_ = false;
    std::vector<std::shared_ptr<WebTransfer>> incoming_;
};

Worker& TheWorker() {
    // Created on first use and stopped by its destructor at program exit.
    static Worker worker;
    return worker;
}

// ---------------------------------------------------------------------------------------
// [SECTION] main-thread bookkeeping

// Requests sent and not yet finished, by their transfer. Main thread only. Holding the
// request here (not in the worker) keeps it alive while in flight and makes sure it is only
// ever destroyed on the main thread.
std::unordered_map<WebTransfer*, std::shared_ptr<WebRequest>>& Live() {
    static std::unordered_map<WebTransfer*, std::shared_ptr<WebRequest>> live;
    return live;
}

// Ties requests to the engine's reset: those in flight are ended without raising Completed.
class ResetHook final : public EngineSystem {
public:
    FramePart framePart() const override { return FramePart::Services; }
    void OnReset() override { WebRequest::Shutdown(); }
};

// Runs on every Send but adds the hook once. The plain bool relies on Send being called from the
// main thread.
void HookEngineReset() {
    static ResetHook hook;
    static bool added = false;
    if (!added) EngineLoop::AddSystem(&hook);
    added = true;
}

// The characters allowed in method and header names: ASCII letters, digits and the punctuation
// listed. Space, colon, control characters and the zero byte are refused.
bool IsTokenChar(char c) {
    return Ascii::IsAlnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Returns an empty string when the request may be sent, otherwise the reason for refusing it. Send
// calls it before anything reaches the worker.
std::string CheckRequest(const std::string& method, const std::string& url,
                         const std::vector<Header>& headers) {
    if (method.empty() || !std::all_of(method.begin(), method.end(), IsTokenChar))
        return "bad method '" + method + "'";
    CURLU* u = curl_url();
    // With flags of 0 curl does not guess a missing scheme, so a bare host name is refused as a
    // bad URL.
    CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
    std::string scheme;
    if (rc == CURLUE_OK) {
        char* s = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK) scheme = s;
        curl_free(s);
    }
    // Freed ahead of the returns below, so no refusal leaks the handle.
    curl_url_cleanup(u);
    if (url.empty()) return "empty URL";
    if (rc != CURLUE_OK) return "bad URL '" + url + "': " + curl_url_strerror(rc);
    if (scheme != "http" && scheme != "https") return "refused scheme in '" + url + "'";
    for (auto& [name, value] : headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
            return "bad header name '" + name + "'";
        // The length of 3 is needed because a plain literal would end at its zero byte. CR or LF
        // would split one value into several header lines, and a zero byte would cut the line
        // short when Setup passes it to curl as a C string.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return "line break in header '" + name + "'";
    }
    return {};
}

// Owns a finished transfer's temporary file while its completion waits in the queue. The
// completion renames the file into place (or removes it) and clears the path; a completion
// that never runs (dropped by an engine reset) removes the file as it is destroyed. The
// request may keep its transfer record for as long as it lives, so the record cannot be what
// removes the file.
struct PendingFile {
    explicit PendingFile(std::shared_ptr<WebTransfer> transfer) : t(std::move(transfer)) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    std::shared_ptr<WebTransfer> t;
    ~PendingFile() {
        if (t->tempPath.empty()) return;
        std::error_code ec;
        fs::remove(t->tempPath, ec);
        t->tempPath.clear();
    }
};

void DeliverCompletion(std::shared_ptr<WebTransfer> t, WebRequestResult result, std::string error,
                       long status, std::string finalUrl) {
    // Read before t is moved into pending on the next line.
    const uint64_t ticket = t->ticket;
    // Held through a shared_ptr so that every copy of the queued function shares one owner, and
    // the file is removed when the last copy goes.
    auto pending = std::make_shared<PendingFile>(std::move(t));
    Lockstep::Finish(ticket, [pending, result, error = std::move(error), status,
                              finalUrl = std::move(finalUrl)]() mutable {
        WebTransfer& t = *pending->t;
        auto it = Live().find(&t);
        if (it == Live().end()) return;  // aborted or shut down meanwhile: the file goes
        // This copy keeps the request alive through Deliver, since Finish erases the map entry,
        // which may be the last other owner.
        std::shared_ptr<WebRequest> request = it->second;
        if (!t.tempPath.empty()) {
            std::error_code ec;
            if (result == WebRequestResult::Success) fs::rename(t.tempPath, t.downloadPath, ec);
            // ec is still clear when no rename was tried. A failed rename turns the success into
            // DataProcessingError and leaves its code in writeErrno for Deliver.
            if (ec) {
                result = WebRequestResult::DataProcessingError;
                error = "cannot move the download to '" + t.downloadPath + "': " + ec.message();
                t.writeErrno = ec.value();
            }
            if (result != WebRequestResult::Success) fs::remove(t.tempPath, ec);
            // After this, neither PendingFile nor the record's destructor has a path to remove.
            t.tempPath.clear();
        }
        t.Deliver(*request, result, std::move(error), status, std::move(finalUrl));
    });
}

void DeliverProgress(std::shared_ptr<WebTransfer> t) {
    // In lockstep a report comes only at its fixed turn, and how many progress reports a
    // transfer makes depends on the network: the completion alone is reported.
    if (Lockstep::enabled()) return;
    MainThreadQueue::Post([t = std::move(t)] {
        // Cleared before the counters are read, so bytes that arrive during delivery can queue a
        // fresh report.
        t->progressPosted = false;
        auto it = Live().find(t.get());
        if (it == Live().end()) return;
        std::shared_ptr<WebRequest> request = it->second;
        t->Progress(*request);
    });
}

}  // namespace

// The two entry points the posted work uses; members of the record so they may touch the
// request's private state.
void detail::WebTransfer::Deliver(WebRequest& r, WebRequestResult result, std::string error,
                                  long status, std::string finalUrl) {
    // The answer is stored before Finish, because the Completed handlers that Finish calls read
    // these fields. The worker no longer uses the record by now, so its strings can be moved out.
    r.responseCode_ = status;
    r.finalUrl_ = std::move(finalUrl);
    r.responseHeaders_ = std::move(responseHeaders);
    r.text_ = std::move(responseBody);
    r.downloadedBytes_ = received;
    r.systemError_ = result == WebRequestResult::DataProcessingError ? writeErrno : 0;
    r.Finish(result, std::move(error), true);
}

void detail::WebTransfer::Progress(WebRequest& r) {
    // Loads the newest counters, which may be ahead of the values that caused the report to be
    // posted.
    r.DeliverProgress(dlNow, dlTotal);
}

// ---------------------------------------------------------------------------------------
// [SECTION] WebRequest

WebRequest::WebRequest(Private, std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)), finalUrl_(url_) {}

WebRequest::~WebRequest() = default;

// Requests have to be owned by a shared_ptr, because Send and Abort call shared_from_this.
std::shared_ptr<WebRequest> WebRequest::Create(std::string method, std::string url) {
    return std::make_shared<WebRequest>(Private{}, std::move(method), std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return Create("GET", std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string contentType) {
    auto r = Create("POST", std::move(url));
    r->SetBody(std::move(body));
    if (!contentType.empty()) r->SetRequestHeader("Content-Type", std::move(contentType));
    return r;
}

// A set path makes the worker write the body to a file, so the text stays empty and the response
// size limit does not apply.
std::shared_ptr<WebRequest> WebRequest::Download(std::string url, std::string filePath) {
    auto r = Create("GET", std::move(url));
    r->downloadPath_ = std::move(filePath);
    return r;
}

// Names are compared without regard to case and the first spelling is kept: setting "content-type"
// after "Content-Type" changes the value but not the name.
WebRequest& WebRequest::SetRequestHeader(std::string name, std::string value) {
    for (auto& h : requestHeaders_) {
        if (Ascii::EqualsIgnoreCase(h.first, name)) {
            h.second = std::move(value);
            return *this;
        }
    }
    requestHeaders_.emplace_back(std::move(name), std::move(value));
    return *this;
}

WebRequest& WebRequest::SetBody(std::string body) {
    body_ = std::move(body);
    return *this;
}

WebRequest& WebRequest::SetTimeout(double seconds) {
    // NaN, zero, negative and infinite all mean no limit; a finite limit is capped where its
    // milliseconds still fit curl's long.
    constexpr double kLongest = 1e9;  // about 31 years
    timeout_ = seconds > 0 && std::isfinite(seconds) ? std::min(seconds, kLongest) : 0.0;
    return *this;
}

WebRequest& WebRequest::SetStallTimeout(double seconds) {
    // NaN keeps the default; anything else is held between a second and a day.
    if (!std::isnan(seconds)) stallTimeout_ = std::clamp(seconds, 1.0, 86400.0);
    return *this;
}

WebRequest& WebRequest::SetFollowRedirects(bool follow) {
    followRedirects_ = follow;
    return *this;
}

// Checked in OnBody as each piece arrives; going over it ends the transfer as DataProcessingError.
WebRequest& WebRequest::SetMaxResponseBytes(uint64_t bytes) {
    maxResponseBytes_ = bytes;
    return *this;
}

// Sends at most once. A second call returns the request unchanged, and so does a call after Abort.
// The settings are copied, so changing them later does not affect the transfer.
std::shared_ptr<WebRequest> WebRequest::Send() {
    auto self = shared_from_this();
    if (transfer_ || done_) return self;
    HookEngineReset();
    auto t = std::make_shared<WebTransfer>();
    t->method = method_;
    t->url = url_;
    t->body = body_;
    t->headers = requestHeaders_;
    t->downloadPath = downloadPath_;
    t->timeout = timeout_;
    t->stallTimeout = stallTimeout_;
    t->follow = followRedirects_;
    t->maxBytes = maxResponseBytes_;
    t->caFile = caFile();
    // A weak reference, since a shared one would keep the record alive forever.
    t->self = t;
    t->secure = url_.size() >= 8 &&
                Ascii::EqualsIgnoreCase(std::string_view(url_).substr(0, 8), "https://");
    transfer_ = t;
    if (std::string why = CheckRequest(method_, url_, requestHeaders_); !why.empty()) {
        Console::LogWarning("Web request refused: " + why);
        // Completion is still delivered through the queue, never from inside Send.
        result_ = WebRequestResult::InvalidRequest;
        error_ = why;
        // The result can be read as soon as Send returns, while Completed follows from the queue,
        // which gives the caller time to attach a handler.
        done_ = true;
        MainThreadQueue::Post([self] { self->Finish(self->result_, self->error_, true); });
        return self;
    }
    // Set before Submit, because the worker reads the ticket when it queues the completion.
    t->ticket = Lockstep::Begin();
    Live().emplace(t.get(), self);
    TheWorker().Submit(std::move(t));
    return self;
}

// Does nothing once the request is done. Otherwise the state changes at once and Completed is
// raised later from the queue, even for a request that was never sent.
void WebRequest::Abort() {
    if (done_) return;
    if (transfer_) {
        transfer_->cancel = true;
        Lockstep::Drop(transfer_->ticket);
        // With the entry gone, a completion or progress report that is already queued finds no
        // request and changes nothing.
        Live().erase(transfer_.get());
        TheWorker().Wake();
    }
    result_ = WebRequestResult::Cancelled;
    error_ = "cancelled";
    done_ = true;
    MainThreadQueue::Post([self = shared_from_this()] {
        self->Finish(WebRequestResult::Cancelled, "cancelled", true);
    });
}

// The common end of every request. State is set first so that handlers see final values, and
// progress becomes 1 on failure as well. Clearing the events afterwards drops whatever the
// handlers captured, which may include the request itself.
void WebRequest::Finish(WebRequestResult result, std::string error, bool raise) {
    if (transfer_) Live().erase(transfer_.get());
    result_ = result;
    error_ = std::move(error);
    done_ = true;
    progress_ = 1.0f;
    if (raise) Completed.Invoke(*this);
    Completed.Clear();
    ProgressChanged.Clear();
}

void WebRequest::DeliverProgress(uint64_t now, uint64_t total) {
    if (done_) return;
    downloadedBytes_ = now;
    // A total of 0 means the size is not known, and progress then keeps its old value. 512 of 2048
    // bytes gives 0.25.
    if (total > 0) progress_ = std::min(1.0f, static_cast<float>(double(now) / double(total)));
    ProgressChanged.Invoke(*this);
}

// Returns the first match when a header is repeated. A header that is present but empty gives an
// empty string, while a missing one gives nullopt.
std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    for (auto& [n, v] : responseHeaders_) {
        if (Ascii::EqualsIgnoreCase(n, name)) return v;
    }
    return std::nullopt;
}

void WebRequest::Shutdown() {
    // Stopped first, so no worker touches a transfer while its request is being finished.
    TheWorker().Stop();
    // Finish erases from Live(), so the loop walks a separate map; erasing from the one being
    // walked would break the iteration. The raw keys stay valid because each request still holds
    // its transfer.
    auto live = std::move(Live());
    Live().clear();
    for (auto& [t, request] : live) {
        Lockstep::Drop(t->ticket);
        request->Finish(WebRequestResult::Cancelled, "shut down", false);
    }
}

// Requests that were refused, aborted or finished are not counted. A Completed handler already
// sees the count without its own request.
size_t WebRequest::InFlight() {
    return Live().size();
}

namespace {
std::mutex& CaFileMutex() {
    static std::mutex m;
    return m;
}
std::string& CaFilePath() {
    static std::string path;
    return path;
}
}  // namespace

// Applies to requests sent from now on; those already sent carry their own copy of the path.
void WebRequest::SetCaFile(std::string path) {
    std::lock_guard lock(CaFileMutex());
    CaFilePath() = std::move(path);
}

std::string WebRequest::caFile() {
    // Returns a copy made under the lock, so a SetCaFile on another thread cannot change the
    // string while it is being read.
    std::lock_guard lock(CaFileMutex());
    return CaFilePath();
}

}  // namespace Engine

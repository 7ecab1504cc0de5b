/*
 * Serves a content folder over HTTP or TLS, keeps what clients post in a store, and delays, breaks
 * or refuses answers on demand. A routed request goes through Handle, which asks the fault plan
 * and runs a handler, and then through Write, which turns the Reply into the library's response;
 * admin requests skip both. Once started, the listener is taken down and brought back by a control
 * thread, so a handler can ask for an outage without waiting for itself. controlMutex_ guards the
 * offline state, stateMutex_ the remote configuration set by hand and the request log.
 */
#include "tools/backend/BackendServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/backend/PostedBody.h"
#include "tools/backend/ServedPath.h"

namespace Backend {
namespace fs = std::filesystem;
using nlohmann::json;

// [SECTION] index: replies and their transfer; start and stop; routes; admin.

struct BackendServer::Reply {
    // Handlers only describe their answer here; Write opens the file, applies ranges and faults,
    // and sends it.
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    fs::path file;  // when set, the body is this file's content
    httplib::Headers headers;
    // Off means a Range header is ignored and the whole body goes out. ServeFile turns it on.
    bool rangeable = false;
};

namespace {
// Most bytes the content provider reads and writes in one call; its buffer of this size sits on
// the worker's stack.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kRequestLogLimit = 100000;
const char* const kPlaceholderBaseUrl = "{{base_url}}";

// dump throws on text that is not UTF-8; inside a request that ends in the exception handler as a
// 500.
BackendServer::Reply JsonReply(int status, const json& body) {
    BackendServer::Reply r;
    r.status = status;
    r.body = body.dump();
    return r;
}

BackendServer::Reply ErrorReply(int status, std::string_view message) {
    return JsonReply(status, {{"status", "error"}, {"message", message}});
}

// Empty optional when the file cannot be opened. An empty file gives an empty string, so callers
// can tell the two apart.
std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return std::move(s).str();
}

// 64-bit FNV-1a: each byte is mixed in by XOR before the multiplication, whose overflow wraps by
// design. RemoteConfig uses it as an ETag, so equal text must give equal digits; it is no
// protection against forged content.
std::string Fnv1a64Hex(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Unsigned, so bytes from 0x80 up are not sign-extended into the high bits of the hash.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 0x100000001b3ull;
    }
    // Sixteen digits, padded with zeros, and the terminator.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// The search goes on behind the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: it would match everywhere and the loop would not
// end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool IsLoopback(const std::string& address) {
    // rfind with position 0 is a test for a prefix. The last form is an IPv4 client as an IPv6
    // socket reports it.
    return address.rfind("127.", 0) == 0 || address == "::1" ||
           address.rfind("::ffff:127.", 0) == 0;
}

// Turns the parsed Range header into explicit first-last pairs inside a body of `size`
// bytes. False when a range cannot be satisfied (416).
bool NormalizeRanges(httplib::Ranges& ranges, uint64_t size) {
    // Signed, because the library marks a missing end of a range with -1.
    auto n = static_cast<ssize_t>(size);
    // Pairs are rewritten in place and one bad range fails the whole set, possibly after earlier
    // pairs were changed, so the caller has to drop them all on false.
    for (auto& [first, last] : ranges) {
        if (first < 0 && last < 0) {
            if (n == 0) return false;
            first = 0;
            last = n - 1;
        } else if (first < 0) {  // the last `last` bytes
            // "bytes=-300" arrives as (-1, 300); with 1000 bytes it becomes 700 to 999. Asking for
            // more than there is starts at 0.
            if (last <= 0 || n == 0) return false;
            first = std::max<ssize_t>(0, n - last);
            last = n - 1;
        } else {
            // With 1000 bytes, "200-" becomes 200 to 999 and "990-2000" is cut to 990 to 999, but
            // a start at 1000 or later cannot be met.
            if (first >= n) return false;
            if (last < 0 || last >= n) last = n - 1;
            if (last < first) return false;
        }
    }
    return true;
}

// Where a reply's bytes come from while a content provider sends them.
struct BodySource {
    // Holds the body when fd is -1; otherwise the bytes are read from the open file.
    std::string text;
    int fd = -1;
    uint64_t size = 0;
    // Bytes handed to the client so far. With a range this differs from the offset in the body,
    // and the drop fault counts these.
    uint64_t sent = 0;
    ~BodySource() {
        if (fd >= 0) ::close(fd);
    }
    // The caller keeps offset + n within size. Nothing here moves a file position, as pread takes
    // its own offset.
    bool Read(uint64_t offset, char* out, size_t n) const {
        if (fd < 0) {
            std::copy_n(text.data() + offset, n, out);
            return true;
        }
        size_t done = 0;
        while (done < n) {
            ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
            // pread may return less than asked, hence the loop; 0 means the file became shorter
            // after its size was taken, and the transfer has to fail.
            if (got <= 0) return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }
};

const char* StatusText(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 403:
            return "forbidden";
        case 404:
            return "no such route or file";
        case 405:
            return "method not allowed";
        case 413:
            return "request body too large";
        case 414:
            return "request target too long";
        case 416:
            return "range not satisfiable";
        case 500:
            return "internal error";
        default:
            return "error";
    }
}
}  // namespace

// The names a fault rule may carry. Callers accept "*", which stands for all routes, before they
// ask here.
bool BackendServer::IsRoute(std::string_view name) {
    return std::find(kRoutes.begin(), kRoutes.end(), name) != kRoutes.end();
}

// [SECTION] start and stop

BackendServer::BackendServer(BackendConfig config) : config_(std::move(config)) {
    // 0 picks a free port at the first Listen; after that port_ is where it listens again.
    port_ = config_.port;
}

// Returns null on failure and writes the reason if error is given. A half-built server is
// destroyed on the way out, which works because Stop skips threads that were not started.
std::unique_ptr<BackendServer> BackendServer::Start(BackendConfig config, std::string* error) {
    auto fail = [error](std::string message) -> std::unique_ptr<BackendServer> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    if (config.tlsCert.empty() != config.tlsKey.empty())
        return fail("TLS needs both a certificate and a key");
    // The error_code form makes a failed lookup count as "no folder" instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(config.contentDir, ec))
        return fail("the content folder " + config.contentDir.string() + " does not exist");
    if (config.threads == 0) return fail("at least one worker thread is needed");
    std::unique_ptr<BackendServer> s(new BackendServer(std::move(config)));
    // Checked before the port opens, so the SetFault calls further down cannot fail and their
    // result is ignored.
    for (const FaultRule& rule : s->config_.faults)
        if (rule.route != "*" && !IsRoute(rule.route))
            return fail("unknown route '" + rule.route + "' in a fault");
    std::string why;
    s->store_ = ReceivedStore::Open(s->config_.dataDir, &why);
    if (!s->store_) return fail(why);
    if (s->tls()) {
        auto ssl = std::make_unique<httplib::SSLServer>(s->config_.tlsCert.c_str(),
                                                        s->config_.tlsKey.c_str());
        if (!ssl->is_valid())
            return fail("cannot use the TLS certificate " + s->config_.tlsCert + " with key " +
                        s->config_.tlsKey);
        s->server_ = std::move(ssl);
    } else {
        s->server_ = std::make_unique<httplib::Server>();
    }
    size_t threads = s->config_.threads;
    // Called anew for each listening period, so the server gets a fresh pool when it comes back
    // online. The library owns and deletes it.
    s->server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Clients keep their connections; the library's default would close one every five
    // requests.
    s->server_->set_keep_alive_max_count(1u << 30);
    s->server_->set_keep_alive_timeout(std::max(1, s->config_.keepAliveSeconds));
    s->server_->set_payload_max_length(s->config_.maxBodyBytes);
    // Headers and body go out in separate writes; with Nagle's algorithm the second waits for
    // the client's delayed acknowledgement (40 ms a request).
    s->server_->set_tcp_nodelay(true);
    // Setting this callback replaces the library's own, so its default options are applied first.
    // The socket is remembered because Listen needs it to enlarge the queue.
    s->server_->set_socket_options([p = s.get()](int sock) {
        httplib::default_socket_options(sock);
        p->listenSocket_ = sock;
    });
    // Registered once, before listening; the same server object keeps its routes through every
    // outage.
    s->AddRoutes();
    if (!s->Listen(&why)) return fail(why);
    // Applied after Listen, so the time of an offline rule counts from a server that was up. The
    // rule only records a wish, which the control thread started next carries out.
    for (const FaultRule& rule : s->config_.faults) s->SetFault(rule, nullptr);
    s->control_ = std::thread([p = s.get()] { p->ControlLoop(); });
    return s;
}

BackendServer::~BackendServer() {
    Stop();
}

// Start calls this before the control thread exists and ControlLoop afterwards, so two threads do
// not work on the listener at once.
bool BackendServer::Listen(std::string* error) {
    listenSocket_ = -1;
    // With port 0 the system picks a port and port_ keeps it, so after an outage the server
    // returns at the address its clients already know.
    bool bound = port_ == 0 ? (port_ = server_->bind_to_any_port(config_.bind)) > 0
                            : server_->bind_to_port(config_.bind, port_);
    if (!bound) {
        if (error)
            *error = "cannot listen on " + config_.bind + ":" +
                     (port_ > 0 ? std::to_string(port_) : std::to_string(config_.port)) + ": " +
                     std::strerror(errno);
        return false;
    }
    // The library listens with a backlog of 5: a burst of clients connecting at once would
    // see handshakes dropped. Listening again on the bound socket only enlarges the queue.
    if (listenSocket_ >= 0) ::listen(listenSocket_, SOMAXCONN);
    // Handlers read the address (waterfalls name it), so it is known before the first one runs.
    if (url_.empty()) {
        std::string host = config_.bind;
        if (host == "0.0.0.0") host = "127.0.0.1";
        if (host == "::") host = "::1";
        if (host.find(':') != std::string::npos) host = "[" + host + "]";
        url_ = std::string(tls() ? "https" : "http") + "://" + host + ":" + std::to_string(port_);
    }
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own.
    listener_ = std::thread([s = server_.get()] { s->listen_after_bind(); });
    // stop() is ignored until the loop runs, so wait for it.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

// Does nothing when already offline. The join also waits for requests in progress, so a request
// handler must not call this: it would wait for itself.
void BackendServer::Unlisten() {
    if (!listener_.joinable()) return;
    server_->stop();
    listener_.join();
}

// May be called more than once, and the destructor calls it again.
void BackendServer::Stop() {
    {
        std::lock_guard lock(controlMutex_);
        if (stopping_ && !control_.joinable() && !listener_.joinable()) return;
        // Set under the mutex so that no waiter misses it. It also cuts short the Nap calls of
        // delayed answers, which would hold up the join in Unlisten.
        stopping_ = true;
    }
    controlChanged_.notify_all();
    // The control thread goes first: it may be in the middle of Listen or Unlisten, and only after
    // it has ended may this thread touch the listener.
    if (control_.joinable()) control_.join();
    Unlisten();
}

// Brings the actual state, isOffline_, in line with the wanted one, wantOffline_. Other threads
// change only the wish and the time of return, then notify.
void BackendServer::ControlLoop() {
    std::unique_lock lock(controlMutex_);
    while (!stopping_) {
        // A timed outage that has run out becomes a plain wish to be online, handled by the next
        // step.
        if (backOnlineAt_ && std::chrono::steady_clock::now() >= *backOnlineAt_) {
            backOnlineAt_.reset();
            wantOffline_ = false;
        }
        if (wantOffline_ != isOffline_) {
            bool goOffline = wantOffline_;
            // The lock must be free here: Unlisten waits for running requests, and those may need
            // this mutex in Nap, offline or GoOfflineFor.
            lock.unlock();
            bool ok = true;
            std::string why;
            if (goOffline)
                Unlisten();
            else
                ok = Listen(&why);
            if (!ok)
                std::fprintf(stderr, "billow-backend: cannot come back online: %s\n", why.c_str());
            lock.lock();
            isOffline_ = goOffline || !ok;
            // After a failed return the wish is set back to offline. Otherwise the loop would
            // retry without pause, and SetOffline(false) would wait for a state that does not
            // come.
            if (!ok) wantOffline_ = true;
            controlChanged_.notify_all();
            // The wish may have changed while the lock was free, so it is compared again before
            // sleeping.
            continue;
        }
        if (backOnlineAt_)
            controlChanged_.wait_until(lock, *backOnlineAt_);
        else
            controlChanged_.wait(lock);
    }
}

// Waits until the state is reached, so it must not be called from a request handler, which going
// offline waits for. If coming back fails it returns all the same, and offline() tells the
// outcome.
void BackendServer::SetOffline(bool offline) {
    std::unique_lock lock(controlMutex_);
    wantOffline_ = offline;
    // Cancels a timed outage, which would otherwise bring the server back on its own later.
    backOnlineAt_.reset();
    controlChanged_.notify_all();
    controlChanged_.wait(lock, [&] { return stopping_ || isOffline_ == wantOffline_; });
}

// Returns at once and leaves the work to the control thread, so a handler may call it. A second
// call replaces the time of return instead of adding to it.
void BackendServer::GoOfflineFor(double seconds) {
    std::lock_guard lock(controlMutex_);
    wantOffline_ = true;
    backOnlineAt_ = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(seconds));
    controlChanged_.notify_all();
}

bool BackendServer::offline() const {
    std::lock_guard lock(controlMutex_);
    // The state reached, which can lag behind the one asked for.
    return isOffline_;
}

// A sleep that Stop can end. Other notifications only test the condition again, so an outage waits
// until a delayed answer is done.
void BackendServer::Nap(int64_t ms) {
    std::unique_lock lock(controlMutex_);
    controlChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

bool BackendServer::SetFault(const FaultRule& rule, std::string* error) {
    if (rule.route != "*" && !IsRoute(rule.route)) {
        if (error) *error = "unknown route '" + rule.route + "'";
        return false;
    }
    // Going offline is the listener's business; the rule is kept only for what else it says.
    if (rule.AltersReply()) faults_.Set(rule);
    // Such a rule starts its outage once, now; it is not tied to later requests.
    if (rule.offlineSeconds > 0.0) GoOfflineFor(rule.offlineSeconds);
    return true;
}

void BackendServer::ClearFaults() {
    // Drops the rules only. An outage already under way goes on until its time is over or the
    // offline state is set.
    faults_.Clear();
}

bool BackendServer::SetRemoteConfig(const std::string& document, std::string* error) {
    // A refused document leaves the one in force untouched.
    if (!PostedBody::ParseObject(document, error)) return false;
    std::lock_guard lock(stateMutex_);
    // Kept as the text that came in, so clients get it, and its ETag, byte for byte.
    remoteConfig_ = document;
    return true;
}

void BackendServer::ClearRemoteConfig() {
    std::lock_guard lock(stateMutex_);
    // From here on requests get remote-config.json again.
    remoteConfig_.reset();
}

std::vector<BackendServer::LoggedRequest> BackendServer::Requests() const {
    std::lock_guard lock(stateMutex_);
    // A copy, so the caller can walk through it while new requests are logged.
    return {log_.begin(), log_.end()};
}

bool BackendServer::Reset(std::string* error) {
    // The store comes first because it can fail; then nothing else has been changed.
    if (!store_->Reset(error)) return false;
    faults_.Clear();
    {
        std::lock_guard lock(stateMutex_);
        remoteConfig_.reset();
        log_.clear();
    }
    {
        std::lock_guard lock(controlMutex_);
        // Only asks for the server to be online and does not wait for it, as this also runs inside
        // an admin request.
        wantOffline_ = false;
        backOnlineAt_.reset();
    }
    controlChanged_.notify_all();
    return true;
}

// Names the route for the log from the start of the path alone, so a request no handler took still
// gets one: "/analytics/other" is logged as analytics with its 404. An unknown path gives an empty
// name.
std::string BackendServer::RouteOf(std::string_view path) const {
    struct Prefix {
        std::string_view prefix;
        std::string_view route;
    };
    static constexpr Prefix prefixes[] = {
        {"/remote-config", "remote-config"},
        {"/waterfalls/", "waterfalls"},
        {"/creatives/", "creatives"},
        {"/click/", "click"},
        {"/assets/", "assets"},
        {"/send-data/", "impressions"},
        {"/analytics/", "analytics"},
        {"/crash-reports", "crash-reports"},
        {"/admin/", "admin"},
    };
    for (auto& p : prefixes)
        if (path.substr(0, p.prefix.size()) == p.prefix) return std::string(p.route);
    return {};
}

// [SECTION] routes

void BackendServer::AddRoutes() {
    httplib::Server& s = *server_;
    // Wraps a handler so that it runs through Handle. The name is kept as a view, which holds
    // because the names passed are literals.
    auto route = [this](std::string_view name,
                        Reply (BackendServer::*handler)(const httplib::Request&)) {
        return [this, name, handler](const httplib::Request& req, httplib::Response& res) {
            Handle(name, req, res, handler);
        };
    };
    s.Get("/remote-config", route("remote-config", &BackendServer::RemoteConfig));
    // A group without "/" takes exactly one segment; the ".+" of creatives and assets spans
    // several, so files in subfolders can be reached.
    s.Get(R"(/waterfalls/([^/]+)/([^/]+))", route("waterfalls", &BackendServer::Waterfall));
    s.Get(R"(/creatives/(.+))", route("creatives", &BackendServer::Creative));
    s.Get(R"(/assets/(.+))", route("assets", &BackendServer::Asset));
    s.Get(R"(/click/([^/]+))", route("click", &BackendServer::Click));
    // The optional group makes the middle segment of the path optional; both forms count as
    // impressions.
    s.Post(R"(/send-data/(ironsource/)?v1)", route("impressions", &BackendServer::Impression));
    s.Post("/analytics/events", route("analytics", &BackendServer::Analytics));
    s.Post("/crash-reports", route("crash-reports", &BackendServer::CrashReport));
    // Registered without Handle, so a fault on "*" does not hit these routes and can still be
    // cleared through them.
    auto admin = [this](const httplib::Request& req, httplib::Response& res) { Admin(req, res); };
    s.Get(R"(/admin/.*)", admin);
    s.Post(R"(/admin/.*)", admin);
    s.Put(R"(/admin/.*)", admin);
    s.Delete(R"(/admin/.*)", admin);

    // An encoded "/" or backslash would be a separator once decoded, after the router matched
    // the path by its segments; no route takes one.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!ServedPath::HasEncodedSeparator(req.target))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 400;
        res.set_content(json{{"status", "error"}, {"message", "encoded separator in path"}}.dump(),
                        "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            // Only answers that carry nothing get the standard body; the routes' own stay.
            if (!res.body.empty() || res.content_provider_)
                return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(json{{"status", "error"}, {"message", StatusText(res.status)}}.dump(),
                            "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                               std::exception_ptr ep) {
        // Stays as the message when something other than a std::exception was thrown.
        std::string what = "unexpected error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content(json{{"status", "error"}, {"message", what}}.dump(), "application/json");
    });
    // Logged before the answer goes out (the library's logger runs after it), so a client that
    // has its answer finds its request in the log, in the order the answers were made.
    s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        LoggedRequest entry{req.method, req.path, RouteOf(req.path), res.status};
        if (config_.logRequests)
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
        std::lock_guard lock(stateMutex_);
        log_.push_back(std::move(entry));
        // One entry comes in at a time, so dropping one is enough to stay at the limit.
        if (log_.size() > kRequestLogLimit) log_.pop_front();
    });
}

void BackendServer::Handle(std::string_view route, const httplib::Request& req,
                           httplib::Response& res,
                           Reply (BackendServer::*handler)(const httplib::Request&)) {
    // Decided once a request; Write gets the same decision, so status, delay and transfer faults
    // belong together.
    FaultPlan::Decision d = faults_.Decide(route);
    if (d.latencyMs > 0) Nap(d.latencyMs);
    // An injected status replaces the handler altogether, so a post answered this way is not
    // stored.
    Reply reply = d.status ? ErrorReply(d.status, "injected fault") : (this->*handler)(req);
    Write(req, res, std::move(reply), d);
}

void BackendServer::Write(const httplib::Request& req, httplib::Response& res, Reply reply,
                          const FaultPlan::Decision& d) {
    // Shared, because the content provider below runs after this function has returned; the file
    // closes with the last owner.
    auto source = std::make_shared<BodySource>();
    if (!reply.file.empty()) {
        source->fd = ::open(reply.file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // The size is taken from the open descriptor, so it belongs to the file being sent even if
        // the path is replaced meanwhile.
        if (source->fd < 0 || ::fstat(source->fd, &st) != 0) {
            reply = ErrorReply(404, "no such file");
            // Dropping the old source closes a file that was opened but could not be examined.
            source = std::make_shared<BodySource>();
        } else {
            source->size = static_cast<uint64_t>(st.st_size);
        }
    }
    // Also takes the body of the 404 made just above.
    if (source->fd < 0) {
        source->text = std::move(reply.body);
        source->size = source->text.size();
    }
    res.status = reply.status;
    for (auto& [name, value] : reply.headers) res.set_header(name, value);

    // The router parsed the Range header into the request; the library slices the body by
    // it when it writes the answer, taking the ranges as they are. They are put in bounds
    // here (the request object is the router's own, not a constant, so writing it is sound).
    auto& ranges = const_cast<httplib::Ranges&>(req.ranges);
    if (!ranges.empty()) {
        // Clearing the ranges makes the library send the whole body. A falsified length cannot be
        // combined with slices, so that fault turns ranges off too.
        if (!reply.rangeable || reply.status != 200 || d.contentLengthDelta != 0) {
            ranges.clear();
        } else if (!NormalizeRanges(ranges, source->size)) {
            ranges.clear();
            res.status = 416;
            // Tells the client the real size, so it can ask again within bounds.
            res.set_header("Content-Range", "bytes */" + std::to_string(source->size));
            res.set_content(json{{"status", "error"}, {"message", "range not satisfiable"}}.dump(),
                            "application/json");
            return;
        } else {
            res.status = 206;
        }
    }
    if (reply.rangeable) res.set_header("Accept-Ranges", "bytes");

    // Text without a transfer fault goes out in one piece; files and altered transfers need the
    // provider.
    if (source->fd < 0 && !d.altersTransfer()) {
        if (reply.status == 302 || reply.status == 304 || source->text.empty()) {
            // No body at all (a redirect, not modified): no content type either.
            res.body.clear();
            return;
        }
        res.set_content(std::move(source->text), reply.contentType);
        return;
    }
    // A body of 100 bytes with a delta of 50 announces 150 and breaks off at 100; with -30 it
    // announces 70 and sends just those.
    int64_t declared = static_cast<int64_t>(source->size) + d.contentLengthDelta;
    if (declared < 0) declared = 0;
    res.set_content_provider(
        static_cast<size_t>(declared), reply.contentType,
        [this, source, d](size_t offset, size_t length, httplib::DataSink& sink) {
            // Announced more than there is: closing now leaves the client short.
            if (offset >= source->size) return false;
            // Limited by what the library asks for, what is left and what the buffer holds.
            size_t n = std::min({length, static_cast<size_t>(source->size - offset), kChunk});
            if (d.dropAfterBytes >= 0) {
                // Returning false closes the connection. With a limit of 1000 the writes are cut
                // to end exactly there, and the next call stops.
                if (source->sent >= static_cast<uint64_t>(d.dropAfterBytes)) return false;
                n = std::min(n, static_cast<size_t>(d.dropAfterBytes - source->sent));
            }
            if (d.trickleBytesPerSecond > 0) {
                // About twenty writes a second, each after the time its bytes would take.
                n = std::min(n, std::max<size_t>(1, d.trickleBytesPerSecond / 20));
                Nap(std::max<int64_t>(1, static_cast<int64_t>(n) * 1000 / d.trickleBytesPerSecond));
            }
            char buf[kChunk];
            if (!source->Read(offset, buf, n)) return false;
            if (!sink.write(buf, n)) return false;
            source->sent += n;
            return true;
        });
}

BackendServer::Reply BackendServer::RemoteConfig(const httplib::Request& req) {
    std::optional<std::string> doc;
    {
        // Copied under the lock, so hashing and sending need not hold it.
        std::lock_guard lock(stateMutex_);
        doc = remoteConfig_;
    }
    if (!doc) {
        // Read anew for each request, so an edited file is served without a restart. It is checked
        // here, while a document set by hand was checked when it was set.
        doc = ReadWholeFile(config_.contentDir / "remote-config.json");
        if (!doc) return ErrorReply(404, "no remote configuration is served");
        std::string why;
        if (!PostedBody::ParseObject(*doc, &why))
            return ErrorReply(500, "remote-config.json: " + why);
    }
    // The quotes are part of an ETag, and keep the search below from matching a part of another
    // tag.
    std::string etag = "\"" + Fnv1a64Hex(*doc) + "\"";
    Reply r;
    r.headers.emplace("ETag", etag);
    r.headers.emplace("Cache-Control", "no-cache");
    std::string match = req.get_header_value("If-None-Match");
    // Searching inside the header also finds the tag in a list or behind a weak "W/" mark.
    if (!match.empty() && (match == "*" || match.find(etag) != std::string::npos)) {
        r.status = 304;
        return r;
    }
    r.body = std::move(*doc);
    return r;
}

BackendServer::Reply BackendServer::Waterfall(const httplib::Request& req) {
    std::string app = req.matches[1].str();
    std::string placement = req.matches[2].str();
    // Both names become parts of a file path, so they are checked before it is built.
    if (ServedPath::HasEncodedSeparator(req.target) || !ServedPath::IsPlainSegment(app) ||
        !ServedPath::IsPlainSegment(placement))
        return ErrorReply(400, "app and placement are plain names");
    auto doc = ReadWholeFile(config_.contentDir / "waterfalls" / app / (placement + ".json"));
    if (!doc) return ErrorReply(404, "no waterfall for " + app + "/" + placement);
    // Waterfalls name creatives and click links on this server, wherever it listens.
    ReplaceAll(*doc, kPlaceholderBaseUrl, url_);
    // Parsed only as a check, after the replacement, with exceptions off; the text itself is sent,
    // so its layout stays as in the file.
    if (json::parse(*doc, nullptr, false).is_discarded())
        return ErrorReply(500, "waterfall " + app + "/" + placement + " is not JSON");
    Reply r;
    r.body = std::move(*doc);
    return r;
}

BackendServer::Reply BackendServer::ServeFile(const fs::path& folder, const httplib::Request& req) {
    // The target is passed beside the decoded match, since decoding hides how a separator was
    // written.
    ServedPath::Result where = ServedPath::Resolve(folder, req.matches[1].str(), req.target);
    if (!where.ok()) return ErrorReply(where.status, where.error);
    Reply r;
    // Has to come before the next line moves the path away.
    r.contentType = std::string(ServedPath::ContentType(where.file));
    // Only named here. Write opens it, and answers 404 if it cannot.
    r.file = std::move(where.file);
    r.rangeable = true;
    return r;
}

BackendServer::Reply BackendServer::Creative(const httplib::Request& req) {
    return ServeFile(config_.contentDir / "creatives", req);
}

BackendServer::Reply BackendServer::Asset(const httplib::Request& req) {
    return ServeFile(config_.contentDir / "assets", req);
}

BackendServer::Reply BackendServer::Click(const httplib::Request& req) {
    std::string id = req.matches[1].str();
    if (ServedPath::HasEncodedSeparator(req.target) || !ServedPath::IsPlainSegment(id))
        return ErrorReply(400, "a click id is a plain name");
    auto doc = ReadWholeFile(config_.contentDir / "clicks.json");
    if (!doc) return ErrorReply(404, "no click links are served");
    std::string why;
    auto links = PostedBody::ParseObject(*doc, &why);
    if (!links) return ErrorReply(500, "clicks.json: " + why);
    auto it = links->find(id);
    if (it == links->end()) return ErrorReply(404, "no click link '" + id + "'");
    if (!it->is_string()) return ErrorReply(500, "clicks.json: '" + id + "' is not a text");
    std::string location = it->get<std::string>();
    bool web = location.rfind("https://", 0) == 0 || location.rfind("http://", 0) == 0;
    // The address goes into a header line, which a line break or other control character would
    // split or spoil.
    bool clean = std::none_of(location.begin(), location.end(),
                              [](unsigned char ch) { return ch < 0x20 || ch == 0x7f; });
    if (!web || !clean) return ErrorReply(500, "clicks.json: '" + id + "' is not a web address");
    json query = json::object();
    // A parameter given twice keeps its last value.
    for (auto& [key, value] : req.params) query[key] = value;
    json record = {{"id", id}, {"location", location}, {"query", query}};
    auto stored = store_->Add(ReceivedStore::kClicks, req.path, {{record.dump(), ""}});
    // The click is recorded before the redirect is made, so a client is not sent on when its click
    // could not be stored.
    if (!stored.ok) return ErrorReply(503, stored.error);
    Reply r;
    r.status = 302;
    r.headers.emplace("Location", location);
    return r;
}

BackendServer::Reply BackendServer::Impression(const httplib::Request& req) {
    std::string why;
    auto record = PostedBody::ParseImpression(req.body, &why);
    if (!record) return ErrorReply(400, why);
    // The identity goes along with the record, apart from its text.
    auto stored = store_->Add(ReceivedStore::kImpressions, req.path,
                              {{std::move(record->stored), std::move(record->identity)}});
    if (!stored.ok) return ErrorReply(503, stored.error);
    return JsonReply(200, {{"status", "ok"}});
}

BackendServer::Reply BackendServer::Analytics(const httplib::Request& req) {
    std::string why;
    auto events = PostedBody::ParseAnalyticsBatch(req.body, &why);
    // A batch that does not parse is refused before anything is stored.
    if (!events) return ErrorReply(400, why);
    std::vector<ReceivedStore::Item> items;
    items.reserve(events->size());
    for (auto& e : *events) items.push_back({std::move(e.stored), std::move(e.id)});
    // The whole batch goes to the store in one call, and its counts are reported back to the
    // client.
    auto stored = store_->Add(ReceivedStore::kAnalytics, req.path, items);
    if (!stored.ok) return ErrorReply(503, stored.error);
    return JsonReply(200,
                     {{"status", "ok"}, {"stored", stored.stored}, {"repeats", stored.repeats}});
}

BackendServer::Reply BackendServer::CrashReport(const httplib::Request& req) {
    std::string why;
    auto report = PostedBody::ParseObject(req.body, &why);
    if (!report) return ErrorReply(400, why);
    // Written out from the parsed object, so spacing is dropped and keys come in alphabetical
    // order instead of as posted.
    auto stored = store_->Add(ReceivedStore::kCrashReports, req.path, {{report->dump(), ""}});
    if (!stored.ok) return ErrorReply(503, stored.error);
    return JsonReply(200, {{"status", "ok"}});
}

// [SECTION] admin

void BackendServer::Admin(const httplib::Request& req, httplib::Response& res) {
    auto answer = [&res](int status, const json& body) {
        res.status = status;
        res.set_content(body.dump(), "application/json");
    };
    auto error = [&answer](int status, std::string_view message) {
        answer(status, {{"status", "error"}, {"message", message}});
    };
    // The admin routes change what the server answers everybody; only this machine may.
    if (!IsLoopback(req.remote_addr)) return error(403, "admin routes answer loopback only");
    const std::string& m = req.method;
    const std::string& p = req.path;

    if (p == "/admin/health" && m == "GET")
        return answer(200, {{"status", "ok"}, {"url", url_}, {"offline", offline()}});
    if (p == "/admin/received" && m == "GET") {
        std::string kind = req.get_param_value("kind");
        if (!kind.empty() && !ReceivedStore::IsKind(kind))
            return error(400, "unknown kind '" + kind + "'");
        int64_t after = 0;
        if (req.has_param("after")) {
            std::string text = req.get_param_value("after");
            char* end = nullptr;
            after = std::strtoll(text.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use, so "12x" is refused by what end
            // points to; an empty text needs its own test, as end then points to the terminator.
            if (text.empty() || *end != '\0' || after < 0)
                return error(400, "after is a sequence number");
        }
        json records = json::array();
        for (auto& r : store_->Read(kind, after))
            records.push_back({{"seq", r.seq},
                               {"kind", r.kind},
                               {"route", r.route},
                               {"received_at_ms", r.receivedAtMs},
                               {"body", json::parse(r.body, nullptr, false)}});
        return answer(200, {{"records", std::move(records)}});
    }
    if (p == "/admin/requests" && m == "GET") {
        json list = json::array();
        // This request is not in its own list, because it is logged only after its answer has been
        // made.
        for (auto& r : Requests())
            list.push_back(
                {{"method", r.method}, {"path", r.path}, {"route", r.route}, {"status", r.status}});
        return answer(200, {{"requests", std::move(list)}});
    }
    if (p == "/admin/reset" && m == "POST") {
        std::string why;
        // The log is emptied before this request is entered, so afterwards it begins with the
        // reset itself, unless another request got in between.
        if (!Reset(&why)) return error(503, "cannot reset: " + why);
        return answer(200, {{"status", "ok"}});
    }
    if (p == "/admin/faults") {
        if (m == "GET") {
            json list = json::array();
            for (auto& rule : faults_.Rules()) list.push_back(rule.ToJson());
            return answer(200, {{"faults", std::move(list)}});
        }
        if (m == "DELETE") {
            faults_.Clear(req.get_param_value("route"));
            return answer(200, {{"status", "ok"}});
        }
        if (m == "PUT" || m == "POST") {
            // Every rule is checked before any is put in force.
            std::string why;
            auto rules = FaultRule::ParseList(req.body, &why);
            if (!rules) return error(400, why);
            for (auto& rule : *rules)
                if (rule.route != "*" && !IsRoute(rule.route))
                    return error(400, "unknown route '" + rule.route + "'");
            // An offline rule does not cut off this answer: the listener's end waits for the
            // running handler.
            for (auto& rule : *rules) SetFault(rule, nullptr);
            return answer(200, {{"status", "ok"}});
        }
    }
    if (p == "/admin/remote-config") {
        if (m == "PUT" || m == "POST") {
            std::string why;
            if (!SetRemoteConfig(req.body, &why)) return error(400, why);
            return answer(200, {{"status", "ok"}});
        }
        if (m == "DELETE") {
            ClearRemoteConfig();
            return answer(200, {{"status", "ok"}});
        }
    }
    // Reached by unknown paths and also by known ones with a method they do not take, so both get
    // 404.
    error(404, "no such admin route");
}

}  // namespace Backend

#pragma once
// The publisher's servers on loopback: one HTTP (or HTTPS) server that serves a folder of
// JSON and media files, keeps what clients post in SQLite, answers a read-back API for tests,
// and injects faults on request. The routes are listed in tools/backend/README.md.
//
//     BackendConfig config;
//     config.contentDir = "tools/backend/example";
//     config.dataDir = "/tmp/backend-data";
//     std::string error;
//     auto server = BackendServer::Start(config, &error);   // nullptr and `error` on failure
//     ... server->url() ...                                  // "http://127.0.0.1:PORT"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/backend/FaultPlan.h"
#include "tools/backend/FaultRule.h"
#include "tools/backend/ReceivedStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace Backend {

struct BackendConfig {
    std::string bind = "127.0.0.1";
    int port = 0;                      // 0: any free port
    std::filesystem::path contentDir;  // what is served
    std::filesystem::path dataDir;     // where what arrives is kept
    std::string tlsCert;               // both set: HTTPS with this PEM certificate...
    std::string tlsKey;                // ...and its PEM private key
    size_t maxBodyBytes = 1 << 20;     // larger request bodies are answered 413
    // Worker threads; each keeps one client connection while it is open, so this is also
    // how many clients are served at once without waiting.
    size_t threads = 128;
    // How long an idle client connection is kept open. Stopping (and going offline) waits
    // for idle connections to close, so this is also how long a stop may take.
    int keepAliveSeconds = 5;
    std::vector<FaultRule> faults;
    bool logRequests = false;  // one line per request on stderr
};

class BackendServer {
public:
    // Route names, as fault rules and the request log name them.
    static constexpr std::array<std::string_view, 8> kRoutes = {
        "remote-config", "waterfalls",  "creatives", "click",
        "assets",        "impressions", "analytics", "crash-reports"};
    static bool IsRoute(std::string_view name);

    struct LoggedRequest {
        std::string method;
        std::string path;
        std::string route;  // a name of kRoutes, "admin", or empty for an unknown path
        int status = 0;
    };

    // Opens the data folder, binds and starts serving; nullptr with `error` on failure.
    static std::unique_ptr<BackendServer> Start(BackendConfig config, std::string* error);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    // Stops serving and waits for the workers; the destructor does it too.
    void Stop();

    int port() const { return port_; }
    bool tls() const { return !config_.tlsCert.empty(); }
    // Base address of every route: "http://127.0.0.1:PORT" (or https).
    const std::string& url() const { return url_; }
    const BackendConfig& config() const { return config_; }

    ReceivedStore& received() { return *store_; }
    FaultPlan& faults() { return faults_; }

    // Puts a rule in force. A rule with offline_seconds takes the server offline for that
    // long. False with `error` for an unknown route.
    bool SetFault(const FaultRule& rule, std::string* error);
    void ClearFaults();
    // Closes the listening socket (connections are refused) or opens it again on the same
    // port. Returns once it took effect; never call it from inside a request.
    void SetOffline(bool offline);
    // Same, from anywhere (a request handler too), without waiting; back online after
    // `seconds` of real time.
    void GoOfflineFor(double seconds);
    bool offline() const;

    // Replaces the remote configuration document (a JSON object) until Reset; false with
    // `error` when it is not one.
    bool SetRemoteConfig(const std::string& document, std::string* error);
    void ClearRemoteConfig();

    std::vector<LoggedRequest> Requests() const;
    // Forgets what was received, the request log, the fault rules and the remote
    // configuration override, and comes back online.
    bool Reset(std::string* error);

    // What a route answers, before faults change how it travels.
    struct Reply;

private:
    explicit BackendServer(BackendConfig config);
    bool Listen(std::string* error);
    void Unlisten();
    void ControlLoop();
    void Nap(int64_t ms);
    void AddRoutes();
    std::string RouteOf(std::string_view path) const;

    void Handle(std::string_view route, const httplib::Request& req, httplib::Response& res,
                Reply (BackendServer::*handler)(const httplib::Request&));
    void Write(const httplib::Request& req, httplib::Response& res, Reply reply,
               const FaultPlan::Decision& decision);

    Reply RemoteConfig(const httplib::Request& req);
    Reply Waterfall(const httplib::Request& req);
    Reply Creative(const httplib::Request& req);
    Reply Asset(const httplib::Request& req);
    Reply Click(const httplib::Request& req);
    Reply Impression(const httplib::Request& req);
    Reply Analytics(const httplib::Request& req);
    Reply CrashReport(const httplib::Request& req);
    Reply ServeFile(const std::filesystem::path& folder, const httplib::Request& req);
    void Admin(const httplib::Request& req, httplib::Response& res);

    BackendConfig config_;
    std::unique_ptr<ReceivedStore> store_;
    FaultPlan faults_;
    std::unique_ptr<httplib::Server> server_;
    std::thread listener_;
    int port_ = 0;
    int listenSocket_ = -1;  // the socket being bound, while Listen runs
    std::string url_;

    // Listening state, changed only by the control thread.
    mutable std::mutex controlMutex_;
    std::condition_variable controlChanged_;
    bool wantOffline_ = false;
    bool isOffline_ = false;
    bool stopping_ = false;
    std::optional<std::chrono::steady_clock::time_point> backOnlineAt_;
    std::thread control_;

    mutable std::mutex stateMutex_;
    std::optional<std::string> remoteConfig_;
    std::deque<LoggedRequest> log_;
};

}  // namespace Backend

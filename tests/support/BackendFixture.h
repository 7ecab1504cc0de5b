#pragma once
// A billow-backend of a test's own: started in this process on a free loopback port, serving a
// fresh copy of the shipped example content (tools/backend/example) from a temporary folder
// and keeping what it receives in that folder; stopped, and the folder removed, when the
// object goes.
//
//     BillowTest::BackendFixture backend;                       // plain HTTP, no faults
//     RunTheGame({"--backend", backend.url()});
//     ASSERT_TRUE(backend.WaitForReceived("analytics", 1));
//     EXPECT_EQ(backend.AnalyticsEvents()[0]["name"], "session_start");
//
//     BillowTest::BackendFixture::Options o;
//     o.tls = true;                                             // HTTPS with a throw-away
//     BillowTest::BackendFixture secure(o);                     // certificate: trust
//     Engine::WebRequest::SetCaFile(secure.caFile());           // secure.caFile()
//
//     backend.SetFault("impressions:status=503,times=2");      // the next two posts fail
//     backend.SetOffline(true);                                 // connections are refused
//
// Route paths (append to url()): "/remote-config", "/waterfalls/APP/PLACEMENT",
// "/creatives/PATH", "/click/ID", "/assets/PATH", "/send-data/v1",
// "/send-data/ironsource/v1", "/analytics/events", "/crash-reports"; tools/backend/README.md
// gives their shapes and the fault keys.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/backend/BackendServer.h"

namespace BillowTest {

class BackendFixture {
public:
    struct Options {
        bool tls = false;
        // Faults in force from the start, written as on the command line
        // ("ROUTE:key=value,...").
        std::vector<std::string> faults;
        size_t maxBodyBytes = 1 << 20;
        size_t threads = 16;
        // Idle client connections close after this long; stopping the server (and
        // SetOffline(true)) waits for them, at most this long.
        int keepAliveSeconds = 1;
    };

    BackendFixture();
    // Throws std::runtime_error when the server cannot start.
    explicit BackendFixture(Options options);
    ~BackendFixture();
    BackendFixture(const BackendFixture&) = delete;
    BackendFixture& operator=(const BackendFixture&) = delete;

    // "http://127.0.0.1:PORT" (https with Options::tls), and that followed by `path`.
    const std::string& url() const;
    std::string url(std::string_view path) const;
    int port() const;
    // With Options::tls, the PEM certificate clients must trust; empty otherwise.
    const std::string& caFile() const { return caFile_; }
    // The temporary folder, the served copy of the example content, and the data folder.
    const std::string& folder() const { return folder_; }
    const std::string& contentDir() const { return contentDir_; }
    const std::string& dataDir() const { return dataDir_; }
    // Adds or replaces a served file, e.g. WriteContent("creatives/promo.mp4", bytes).
    void WriteContent(const std::string& relativePath, const std::string& bytes) const;

    // What arrived, in arrival order: the JSON bodies of one kind...
    std::vector<nlohmann::json> Impressions() const;
    std::vector<nlohmann::json> AnalyticsEvents() const;
    std::vector<nlohmann::json> Clicks() const;
    std::vector<nlohmann::json> CrashReports() const;
    // ...or whole records (sequence number, kind, route, body text) of one kind or all.
    std::vector<Backend::ReceivedStore::Record> Received(std::string_view kind = {}) const;
    // Every request answered, in order (method, path, route name, status).
    std::vector<Backend::BackendServer::LoggedRequest> Requests() const;
    // Waits until at least `count` records of `kind` ("impressions", "analytics", "clicks",
    // "crash-reports") arrived. `limit` only guards against a hang.
    bool WaitForReceived(std::string_view kind, size_t count,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

    // Puts a fault in force ("ROUTE:key=value,..."); throws std::invalid_argument on a bad one.
    void SetFault(const std::string& ruleText);
    void ClearFaults();
    // Refuses connections until set back; returns once it took effect.
    void SetOffline(bool offline);
    // Serves this remote configuration document in place of remote-config.json.
    void SetRemoteConfig(const nlohmann::json& document);
    // A remote configuration with adverts often: an interstitial every second level, banners
    // refreshed every 20 s, the cross promotion's banner every 2nd and interstitial every 3rd.
    static nlohmann::json FrequentAdverts();
    // Forgets what arrived, the faults and the overrides.
    void Reset();

    Backend::BackendServer& server() { return *server_; }

    // Writes a fresh self-signed certificate for 127.0.0.1 and localhost, and its key, into
    // `folder`; returns their paths (certificate, key). Throws std::runtime_error on failure.
    static std::pair<std::string, std::string> MakeSelfSignedCertificate(const std::string& folder);

private:
    std::vector<nlohmann::json> Bodies(std::string_view kind) const;

    std::string folder_;
    std::string contentDir_;
    std::string dataDir_;
    std::string caFile_;
    std::unique_ptr<Backend::BackendServer> server_;
};

}  // namespace BillowTest

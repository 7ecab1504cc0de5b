#pragma once
// Where the service layer's servers are: the one place every service reads its address from,
// never from a constant of its own. Without `billow --backend URL` the shipped HTTPS addresses
// stand (placeholders for the publisher's servers, under the reserved ".invalid" domain, so an
// unconfigured build reaches nobody); with it every address points at that server's routes
// (tools/backend/README.md). Endpoint: with --backend URL; what the caller appends.
//
//   RemoteConfig   URL/remote-config       nothing: GET the document (it has an ETag)
//   Waterfalls     URL/waterfalls          "/" app id "/" placement
//   Creatives      URL/creatives           "/" file path (waterfalls carry whole creative
//                                          addresses; this is their base)
//   ClickTracking  URL/click               "/" click id
//   Assets         URL/assets              "/" path relative to the assets server
//   Impressions    URL                     "/send-data/v1" or "/send-data/ironsource/v1"
//   Analytics      URL/analytics/events    nothing: POST a batch
//   CrashReports   URL/crash-reports       nothing: POST a report
//
// The shipped addresses have the same paths on hosts of their own ("https://config.billow-
// services.invalid/remote-config", ...; ServiceEndpoints.cpp lists them).
// Addresses never end with "/". Thread-safe; set at start-up, read anywhere.

#include <optional>
#include <string>
#include <string_view>

namespace Platform {

enum class ServiceEndpoint {
    RemoteConfig,
    Waterfalls,
    Creatives,
    ClickTracking,
    Assets,
    Impressions,
    Analytics,
    CrashReports,
};

class ServiceEndpoints {
public:
    static std::string Get(ServiceEndpoint endpoint);
    // The endpoint's name as written above ("RemoteConfig", ...).
    static std::string_view Name(ServiceEndpoint endpoint);

    // Points every endpoint at one server: `baseUrl` is "http://host[:port][/prefix]" or
    // https. False with `error` (and nothing changed) for anything else.
    static bool UseBackend(std::string_view baseUrl, std::string* error = nullptr);
    // The server UseBackend set, if any.
    static std::optional<std::string> backend();
    // Overrides one endpoint (a test's own server for one service).
    static void Set(ServiceEndpoint endpoint, std::string url);
    // The shipped addresses again.
    static void Reset();

    // Whether `url` is an http or https address with a host and without query, fragment,
    // spaces or control characters; sets `why` when not.
    static bool IsServerUrl(std::string_view url, std::string* why = nullptr);
};

}  // namespace Platform

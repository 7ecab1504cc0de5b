/*
 * Holds one address for each service, filled at first use from a constant table. Under a mutex,
 * all of them can be pointed at one server, one can be overridden, or the table's can be restored.
 * Addresses set by callers lose their trailing slashes, so paths that begin with one can be
 * appended.
 */
#include "platform/ServiceEndpoints.h"

#include <array>
#include <mutex>

namespace Platform {

namespace {
constexpr size_t kCount = 8;

struct Entry {
    std::string_view name;
    std::string_view shipped;
    std::string_view backendPath;  // appended to a --backend URL
};
// Index turns an enum value straight into a position here, so the rows must keep the order of
// ServiceEndpoint, and kCount must change with both.
constexpr std::array<Entry, kCount> kEntries{{
    {"RemoteConfig", "https://config.billow-services.invalid/remote-config", "/remote-config"},
    {"Waterfalls", "https://promo.billow-services.invalid/waterfalls", "/waterfalls"},
    {"Creatives", "https://promo.billow-services.invalid/creatives", "/creatives"},
    {"ClickTracking", "https://promo.billow-services.invalid/click", "/click"},
    {"Assets", "https://assets.billow-services.invalid/assets", "/assets"},
    {"Impressions", "https://impressions.billow-services.invalid", ""},
    {"Analytics", "https://collect.billow-services.invalid/analytics/events", "/analytics/events"},
    {"CrashReports", "https://crash.billow-services.invalid/crash-reports", "/crash-reports"},
}};

struct State {
    std::mutex mutex;
    std::array<std::string, kCount> urls;
    std::optional<std::string> backend;
    State() { Fill(); }
    void Fill() {
        for (size_t i = 0; i < kCount; ++i) urls[i] = std::string(kEntries[i].shipped);
        backend.reset();
    }
};
State& S() {
    static State s;
    return s;
}

size_t Index(ServiceEndpoint e) {
    return static_cast<size_t>(e);
}

std::string TrimSlashes(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}
}  // namespace

std::string ServiceEndpoints::Get(ServiceEndpoint e) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.urls[Index(e)];
}

std::string_view ServiceEndpoints::Name(ServiceEndpoint e) {
    return kEntries[Index(e)].name;
}

bool ServiceEndpoints::IsServerUrl(std::string_view url, std::string* why) {
    auto refuse = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    size_t hostStart;
    if (url.rfind("https://", 0) == 0)
        hostStart = 8;
    else if (url.rfind("http://", 0) == 0)
        hostStart = 7;
    else
        return refuse("the address must start with http:// or https://");
    // ch is unsigned so that bytes from 0x80 up pass; as negative chars they would count as
    // control characters.
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return refuse("the address has a space or control character");
    if (url.find_first_of("?#") != std::string_view::npos)
        return refuse("the address has a query or fragment");
    // Without a path, find returns npos and the huge count makes substr take the rest. A host part
    // of ":8080" has a port but no name and is refused.
    std::string_view host = url.substr(hostStart, url.find('/', hostStart) - hostStart);
    if (host.empty() || host.front() == ':' || host.find('@') != std::string_view::npos)
        return refuse("the address has no host");
    return true;
}

bool ServiceEndpoints::UseBackend(std::string_view baseUrl, std::string* error) {
    if (!IsServerUrl(baseUrl, error)) return false;
    std::string base = TrimSlashes(baseUrl);
    State& s = S();
    std::lock_guard lock(s.mutex);
    // A base ending in "/game/" gives RemoteConfig an address ending in "/game/remote-config".
    // Overrides made earlier with Set are replaced.
    for (size_t i = 0; i < kCount; ++i) s.urls[i] = base + std::string(kEntries[i].backendPath);
    s.backend = base;
    return true;
}

std::optional<std::string> ServiceEndpoints::backend() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.backend;
}

// Changes one address only: backend() goes on naming the server set before, and a later UseBackend
// or Reset undoes the override.
void ServiceEndpoints::Set(ServiceEndpoint e, std::string url) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.urls[Index(e)] = TrimSlashes(url);
}

void ServiceEndpoints::Reset() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.Fill();
}

}  // namespace Platform

/*
 * Answers what the program asks about itself and its surroundings: platform, network, locale,
 * paths, and the opening of links. Everything settable sits in one process-wide State. Network and
 * locale are worked out afresh on each query unless an override is set, while links and
 * advertising ids go to installed callbacks. The mutex is held just long enough to copy or swap an
 * override or callback, not while detection or a callback runs.
 */
#include "engine/core/Application.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/core/Ascii.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EventLog.h"
#include "engine/io/Paths.h"

#ifndef BILLOW_VERSION
#define BILLOW_VERSION "0"
#endif

namespace Engine {
namespace {
// An empty `reachability` or `locale` means detect it; an empty handler or provider means the
// platform offers none.
struct State {
    std::mutex mutex;
    std::string identifier = "org.billow.runner";
    bool emulateMobile = false;
    bool batchMode = false;
    bool playing = true;
    std::optional<NetworkReachability> reachability;
    std::optional<Locale> locale;
    Application::URLHandler urlHandler;
    Application::AdvertisingIdProvider adIdProvider;
};

// Built on first use, so it can be called from another file's static initialiser without depending
// on their order.
State& S() {
    static State s;
    return s;
}

// "de_AT.UTF-8@euro" is cut to "de_AT" and gives de and AT; "pt-br" gives pt and BR. "C.UTF-8" is
// cut to "C", which names no language and falls back to en and US.
Locale ParseLocale(std::string_view value) {
    // language[_COUNTRY][.codeset][@modifier]
    value = value.substr(0, value.find_first_of(".@"));
    Locale l;
    auto sep = value.find_first_of("_-");
    std::string_view lang = value.substr(0, sep);
    if (lang.empty() || lang == "C" || lang == "POSIX" || lang.size() > 3 ||
        !std::all_of(lang.begin(), lang.end(), [](char c) { return Ascii::IsAlpha(c); }))
        return {"en", "US"};
    l.language = Ascii::ToLower(lang);
    if (sep != std::string_view::npos) {
        std::string_view country = value.substr(sep + 1);
        // A region that is not two letters is dropped and the language kept: "es_419" still gives
        // es.
        if (country.size() == 2 &&
            std::all_of(country.begin(), country.end(), [](char c) { return Ascii::IsAlpha(c); }))
            l.country = Ascii::ToUpper(country);
    }
    return l;
}

// Looks only at the state of the network interfaces and contacts no host, so a positive answer
// does not promise that a server can be reached.
NetworkReachability DetectReachability() {
    if (const char* off = std::getenv("BILLOW_OFFLINE"); off && std::string_view(off) == "1")
        return NetworkReachability::NotReachable;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so this has to come before the
        // family is read.
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        unsigned flags = a->ifa_flags;
        // Loopback is up even on a machine with no network, so it must not count. The first
        // interface that qualifies ends the loop.
        up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork
              : NetworkReachability::NotReachable;
}
}  // namespace

std::string Application::version() {
    return BILLOW_VERSION;
}

const std::string& Application::identifier() {
    return S().identifier;
}
void Application::SetIdentifier(std::string id) {
    S().identifier = std::move(id);
}

RuntimePlatform Application::platform() {
    // The emulation flag alone decides this, and isMobilePlatform follows from it, so the two
    // cannot disagree.
    return S().emulateMobile ? RuntimePlatform::Android : RuntimePlatform::LinuxPlayer;
}
bool Application::isMobilePlatform() {
    return platform() != RuntimePlatform::LinuxPlayer;
}
void Application::SetEmulateMobile(bool on) {
    S().emulateMobile = on;
}

bool Application::isBatchMode() {
    return S().batchMode;
}
void Application::SetBatchMode(bool on) {
    S().batchMode = on;
}
bool Application::isPlaying() {
    return S().playing;
}
void Application::SetPlaying(bool on) {
    S().playing = on;
}

NetworkReachability Application::internetReachability() {
    {
        // The block releases the lock before detection starts, so a slow system call does not hold
        // up other users of the state.
        std::lock_guard lock(S().mutex);
        if (S().reachability) return *S().reachability;
    }
    return DetectReachability();
}

void Application::SetInternetReachabilityOverride(std::optional<NetworkReachability> value) {
    std::lock_guard lock(S().mutex);
    S().reachability = value;
}

Locale Application::defaultLocale() {
    {
        std::lock_guard lock(S().mutex);
        if (S().locale) return *S().locale;
    }
    // The first variable that is set and not empty decides, even when it parses to the fallback:
    // LC_ALL=C with LANG=de_DE gives en and US.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return ParseLocale(v);
    return {"en", "US"};
}

void Application::SetDefaultLocaleOverride(std::optional<Locale> locale) {
    std::lock_guard lock(S().mutex);
    S().locale = std::move(locale);
}

std::string Application::systemLanguage() {
    return defaultLocale().language;
}

void Application::Quit() {
    EngineLoop::RequestQuit();
}

bool Application::IsAllowedURL(std::string_view url) {
    if (url.empty() || url.size() > 8192) return false;
    // Nothing an opener could read as something else: no spaces, no control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string scheme = Ascii::ToLower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https")
        return rest.size() > 2 && rest.starts_with("//") && rest[2] != '/';
    if (scheme == "market") return !rest.empty();
    if (scheme == "mailto") return !rest.empty();
    return false;
}

bool Application::OpenURL(std::string_view url) {
    if (!IsAllowedURL(url)) {
        Console::LogWarning("OpenURL refused '" + std::string(url.substr(0, 200)) +
                            "': only http, https, mailto and market links are opened");
        return false;
    }
    // Called through a copy after the lock is released; a handler that calls SetURLHandler would
    // otherwise block on the mutex its own caller holds.
    URLHandler handler;
    {
        std::lock_guard lock(S().mutex);
        handler = S().urlHandler;
    }
    if (!handler) {
        Console::LogWarning("OpenURL: no URL opener on this platform");
        return false;
    }
    // The scheme only: query strings of tracking links may carry identifiers.
    EventLog::Write("open_url", {{"scheme", Ascii::ToLower(url.substr(0, url.find(':')))}});
    return handler(std::string(url));
}

Application::URLHandler Application::SetURLHandler(URLHandler handler) {
    std::lock_guard lock(S().mutex);
    // Hands back the previous handler so that a caller can put it back later; an empty one leaves
    // OpenURL with no opener.
    return std::exchange(S().urlHandler, std::move(handler));
}

bool Application::RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback) {
    AdvertisingIdProvider provider;
    {
        std::lock_guard lock(S().mutex);
        provider = S().adIdProvider;
    }
    // False without a provider or a callback, and the callback is moved only once both are known
    // to be there. Otherwise the provider's own answer is returned.
    return provider && callback && provider(std::move(callback));
}

Application::AdvertisingIdProvider Application::SetAdvertisingIdProvider(
    AdvertisingIdProvider provider) {
    std::lock_guard lock(S().mutex);
    return std::exchange(S().adIdProvider, std::move(provider));
}

std::string Application::dataPath() {
    return Paths::dataPath();
}
std::string Application::streamingAssetsPath() {
    return Paths::streamingAssetsPath();
}
std::string Application::persistentDataPath() {
    return Paths::persistentDataPath();
}
std::string Application::temporaryCachePath() {
    return Paths::temporaryCachePath();
}

}  // namespace Engine

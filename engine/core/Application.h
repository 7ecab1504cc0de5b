#pragma once
// What the game may ask about the application and the device it runs on: version, folders,
// platform, network, language; and the few things it may ask the application to do (quit,
// open a link). Platform-specific parts (the URL opener, the advertising identifier) are
// installed by the platform layer; without them the calls fail with a warning. Main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer };

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

struct Locale {
    std::string language;  // ISO 639-1, lower case ("en")
    std::string country;   // ISO 3166-1 alpha-2, upper case ("US"); may be empty
    // "en_US", or "en" without a country.
    std::string Name() const { return country.empty() ? language : language + "_" + country; }
    bool operator==(const Locale&) const = default;
};

class Application {
public:
    // The game's version ("0.1.0").
    static std::string version();
    // The package identifier (like a store listing's id).
    static const std::string& identifier();
    static void SetIdentifier(std::string id);

    // Desktop: LinuxPlayer. With --emulate-mobile: Android, so mobile-only paths run.
    static RuntimePlatform platform();
    static bool isMobilePlatform();
    static void SetEmulateMobile(bool on);
    // There is no editor here; code that would run only inside one never runs.
    static constexpr bool isEditor() { return false; }
    // Running without a window (--headless, or no display).
    static bool isBatchMode();
    static void SetBatchMode(bool on);
    // True while the game runs; tests may clear it to act as if the engine were not playing.
    static bool isPlaying();
    static void SetPlaying(bool on);

    // A network interface other than loopback is up; BILLOW_OFFLINE=1 or the override say
    // otherwise.
    static NetworkReachability internetReachability();
    static void SetInternetReachabilityOverride(std::optional<NetworkReachability> value);

    // From LC_ALL, LC_MESSAGES or LANG ("de_AT.UTF-8" is de / AT); en_US for C and POSIX.
    static Locale defaultLocale();
    static void SetDefaultLocaleOverride(std::optional<Locale> locale);
    // The default locale's language code ("en").
    static std::string systemLanguage();

    // Asks the main loop to stop after this frame.
    static void Quit();

    // Opens a link with the desktop's opener. Only http, https, mailto and market links
    // (scheme compared without case) are passed on; others are refused with a warning.
    // False when refused or when no opener is installed.
    static bool OpenURL(std::string_view url);
    static bool IsAllowedURL(std::string_view url);
    using URLHandler = std::function<bool(const std::string& url)>;
    // Installs the opener (the platform layer's, or a recording one in tests); returns the
    // previous one.
    static URLHandler SetURLHandler(URLHandler handler);

    // The advertising identifier query: the callback runs later on the main thread with
    // (identifier, tracking enabled, error message). False when the platform has no way to
    // answer; the callback then never runs.
    using AdvertisingIdCallback = std::function<void(
        const std::string& advertisingId, bool trackingEnabled, const std::string& errorMessage)>;
    using AdvertisingIdProvider = std::function<bool(AdvertisingIdCallback)>;
    static bool RequestAdvertisingIdentifierAsync(AdvertisingIdCallback callback);
    static AdvertisingIdProvider SetAdvertisingIdProvider(AdvertisingIdProvider provider);

    // The folders (see Paths).
    static std::string dataPath();
    static std::string streamingAssetsPath();
    static std::string persistentDataPath();
    static std::string temporaryCachePath();
};

}  // namespace Engine

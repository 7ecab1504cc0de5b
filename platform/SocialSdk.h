#pragma once
// The social network's SDK as a desktop stand-in: initialisation with an application id and
// a completion callback (on the main thread, in the next frame's queue drain), the
// data-processing options and the advertiser-tracking switch. It also offers the SDK's advert
// settings class "com.facebook.ads.AdSettings" on the bridge, whose static
// "setDataProcessingOptions" (array of texts, country, state) the advert adapters call.
// It remembers what it was told; nothing leaves the machine.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class SocialSdk {
public:
    static bool IsInitialized();
    static void Init(const std::string& appId, const std::string& locale,
                     std::function<void()> onInitComplete);
    static void SetDataProcessingOptions(const std::vector<std::string>& options, int country = 0,
                                         int state = 0);
    static void SetAdvertiserTrackingEnabled(bool enabled);
    // The app was opened (counted and written to the event log as "social_app_activated").
    static void ActivateApp();

    // What the game set.
    static std::string appId();
    static std::optional<std::vector<std::string>> dataProcessingOptions();
    static std::optional<bool> advertiserTrackingEnabled();
    static int initCalls();
    static int activateCalls();
    static void ResetForTesting();
};

}  // namespace Platform

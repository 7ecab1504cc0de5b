#pragma once
// The in-app messaging plug-in on the desktop, behind the native class
// "com.tessaro.sdk.firebaseinappmessaging.NativeFirebaseInAppMessaging": ENGINE_GAME_OBJECT
// names its proxy object ("NativeFirebaseInAppMessagingProxy"). One test campaign answers every
// trigger event: "triggerEvent" delivers a test message to the proxy ("OnMessageReceived",
// a JSON object: "campaign", "trigger", "title"), unless messages are suppressed
// ("setMessagesSuppressed"). "setAutomaticDataCollectionEnabled" is remembered. Thread-safe.

#include <optional>
#include <string>

namespace Platform {

class InAppMessagingWrapper {
public:
    static constexpr const char* kClassName =
        "com.tessaro.sdk.firebaseinappmessaging.NativeFirebaseInAppMessaging";
    static constexpr const char* kProxyName = "NativeFirebaseInAppMessagingProxy";

    static void TriggerEvent(const std::string& name);
    static bool initialized();
    static bool suppressed();
    static std::optional<bool> dataCollectionEnabled();
    static void ResetForTesting();
};

}  // namespace Platform

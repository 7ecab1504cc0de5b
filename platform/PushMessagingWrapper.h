#pragma once
// The push-messaging plug-in on the desktop, behind the native class
// "com.tessaro.plugins.firebase.messaging.TSFirebaseMessagingService": its static field
// ENGINE_GAME_OBJECT names the proxy object ("TSFirebaseMessagingProxy") that receives the
// notices by engine message. "fetchToken" delivers this installation's push token
// ("OnTokenFetchSucceeded"; the token is made once and kept in the persistent data folder in
// "push-token") or, without a network, "OnTokenFetchFailed". The first token of an
// installation is followed by a test message ("OnMessageReceived", a JSON object with a "data"
// object), as a welcome push would be. SendTestMessage delivers one at any time.
// "clearNotifications" is counted. Thread-safe.

#include <string>

namespace Platform {

class PushMessagingWrapper {
public:
    static constexpr const char* kClassName =
        "com.tessaro.plugins.firebase.messaging.TSFirebaseMessagingService";
    static constexpr const char* kProxyName = "TSFirebaseMessagingProxy";
    static constexpr const char* kTokenFileName = "push-token";

    static void FetchToken();
    static void SendTestMessage(const std::string& messageJson);
    static int clearCount();
    static void ResetForTesting();
};

}  // namespace Platform

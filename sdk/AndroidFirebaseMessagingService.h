#pragma once
// Push messaging through the native class
// "com.tessaro.plugins.firebase.messaging.TSFirebaseMessagingService" (IFirebaseMessagingService):
// the start asks for the push token, which the native side delivers to the proxy object it
// names (ENGINE_GAME_OBJECT); Fetch reads the launch intent's extras for the notification
// that opened the application ("google.message_id", and the "tessaro." keys as its data); a
// message delivered while running comes to the proxy as JSON with its "data" object. On a
// device without the store's services no native call is made and the start still succeeds.
//
// The push token is a secret: it is handed on (TokenReceived, PushToken), never logged.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "platform/NativeClass.h"
#include "sdk/FirebaseServiceBase.h"
#include "sdk/IFirebaseMessagingService.h"

namespace Tessaro::HyperCasual {

class AndroidFirebaseMessagingComponent;

class AndroidFirebaseMessagingService final : public IFirebaseMessagingService,
                                              public FirebaseServiceBase {
public:
    static constexpr const char* INTENT_EXTRAS_MESSAGE_ID = "google.message_id";
    static constexpr const char* kJavaClass =
        "com.tessaro.plugins.firebase.messaging.TSFirebaseMessagingService";
    static constexpr const char* kDataPrefix = "tessaro.";

    AndroidFirebaseMessagingService() : FirebaseServiceBase("AndroidFirebaseMessagingService") {}
    ~AndroidFirebaseMessagingService() override;

    Engine::Event<>& MessageReceived() override { return messageReceived_; }
    Engine::Event<std::string>& TokenReceived() override { return tokenReceived_; }
    bool HasData() override { return !notificationData.empty(); }
    std::optional<std::string> PushToken() override { return pushToken; }
    const std::map<std::string, std::string>& GetData() override { return notificationData; }
    void ClearNotifications() override;
    void Fetch() override;

    // The proxy's notices.
    void OnTokenFetchSucceeded(const std::string& token);
    void OnTokenFetchFailed(const std::string& message);
    void OnMessageReceived(const std::string& messageJson);

    const std::string& proxyObjectName() const { return proxyObjectName_; }

protected:
    void InitializeOwn() override;
    void DeinitializeOwn() override;

private:
    Engine::Event<> messageReceived_;
    Engine::Event<std::string> tokenReceived_;
    std::optional<std::string> pushToken;
    std::unique_ptr<Platform::NativeClass> javaClass;
    // The proxy is told when this service goes, so that it never calls a service that is gone.
    Engine::Ref<AndroidFirebaseMessagingComponent> proxy_;
    std::string proxyObjectName_;
    std::map<std::string, std::string> notificationData;
    std::set<std::string> processedNotifications;
};

// The native side's notices for push messaging, on the object it names.
class AndroidFirebaseMessagingComponent final : public Engine::Behaviour {
public:
    AndroidFirebaseMessagingService* Service = nullptr;
    void Awake() override;
};

}  // namespace Tessaro::HyperCasual

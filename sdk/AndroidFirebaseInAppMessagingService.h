#pragma once
// In-app messaging through the native class
// "com.tessaro.sdk.firebaseinappmessaging.NativeFirebaseInAppMessaging"
// (IFirebaseInAppMessagingService): trigger events, suppression and the data-collection switch
// go to the native side; a message shown comes back to the proxy object it names as a JSON
// object whose top-level members become the custom data. On a device without the store's
// services no native call is made and the start still succeeds.

#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "platform/NativeClass.h"
#include "sdk/FirebaseServiceBase.h"
#include "sdk/IFirebaseInAppMessagingService.h"

namespace Tessaro::HyperCasual {

class AndroidFirebaseInAppMessagingComponent;

class AndroidFirebaseInAppMessagingService final : public IFirebaseInAppMessagingService,
                                                   public FirebaseServiceBase {
public:
    static constexpr const char* kJavaClass =
        "com.tessaro.sdk.firebaseinappmessaging.NativeFirebaseInAppMessaging";

    AndroidFirebaseInAppMessagingService()
        : FirebaseServiceBase("AndroidFirebaseInAppMessagingService") {}
    ~AndroidFirebaseInAppMessagingService() override;

    Engine::Event<>& MessageReceived() override { return messageReceived_; }
    Engine::Event<>& MessageReceivedAfterClicked() override { return messageClicked_; }
    bool HasData() override { return !customData.empty(); }
    const std::map<std::string, std::string>& GetData() override { return customData; }
    void TriggerEvent(const std::string& triggerEventName) override;
    void SetMessagesSuppressed(bool value) override;
    void SetAutomaticDataCollectionEnabled(bool enabled) override;

    // The proxy's notice, and its destruction.
    void OnMessageReceived(const std::string& messageJson);
    void OnProxyDestroyed();

    const std::string& proxyObjectName() const { return proxyObjectName_; }

protected:
    void InitializeOwn() override;
    void DeinitializeOwn() override;

private:
    Engine::Event<> messageReceived_;
    Engine::Event<> messageClicked_;  // never fired on this platform
    std::unique_ptr<Platform::NativeClass> javaClass;
    // The proxy is told when this service goes, so that it never calls a service that is gone.
    Engine::Ref<AndroidFirebaseInAppMessagingComponent> proxy_;
    std::string proxyObjectName_ = "FirebaseInAppMessaging";
    std::map<std::string, std::string> customData;
};

class AndroidFirebaseInAppMessagingComponent final : public Engine::Behaviour {
public:
    AndroidFirebaseInAppMessagingService* Service = nullptr;
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace Tessaro::HyperCasual

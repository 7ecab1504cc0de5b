/*
 * Connects the messaging service to its Java class and to a proxy object that receives the native
 * side's messages. Calls go out through javaClass, which exists between InitializeOwn and
 * DeinitializeOwn; messages come back through the component, which passes them to
 * OnMessageReceived. Service and proxy point at each other, so whichever goes first has to be
 * noticed by the other.
 */
#include "sdk/AndroidFirebaseInAppMessagingService.h"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/logger/Log.h"
#include "foundation/utility/NativeProxyUtility.h"
#include "sdk/AndroidUtils.h"
#include "sdk/JsonText.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;
using Talvane::Log;

namespace {
const Talvane::Initialization::ServiceRegistrar<AndroidFirebaseInAppMessagingService,
                                                IFirebaseInAppMessagingService>
    registrar{"Tessaro.HyperCasual.AndroidFirebaseInAppMessagingService"};
}  // namespace

BILLOW_COMPONENT(AndroidFirebaseInAppMessagingComponent);

// The proxy can outlive the service, so its pointer back is cleared here.
AndroidFirebaseInAppMessagingService::~AndroidFirebaseInAppMessagingService() {
    if (auto* proxy = proxy_.Get()) proxy->Service = nullptr;
}

void AndroidFirebaseInAppMessagingService::InitializeOwn() {
    // javaClass stays null on such a device, which the methods below check for.
    if (AndroidUtils::IsHmsOnly()) return;
    javaClass = std::make_unique<Platform::NativeClass>(kJavaClass);
    // The native side names the object it sends to; if that name cannot be read, the default one
    // stays.
    proxyObjectName_ =
        javaClass->GetStatic("ENGINE_GAME_OBJECT").AsString().value_or(proxyObjectName_);
    auto* proxy = Talvane::Utility::NativeProxyUtility::GetOrAddNativeProxy<
        AndroidFirebaseInAppMessagingComponent>(proxyObjectName_);
    proxy->Service = this;
    proxy_ = proxy;
    // Called last, so that the proxy exists and knows its service before the native side starts
    // and may send something.
    javaClass->CallStatic("initialize");
}

void AndroidFirebaseInAppMessagingService::DeinitializeOwn() {
    // Cleared before the proxy is removed: its OnDestroy then finds no service, and an orderly
    // stop does not also run OnProxyDestroyed.
    if (auto* proxy = proxy_.Get()) proxy->Service = nullptr;
    proxy_.Reset();
    if (AndroidUtils::IsHmsOnly()) return;
    Talvane::Utility::NativeProxyUtility::RemoveNativeProxy(proxyObjectName_);
    javaClass.reset();
}

void AndroidFirebaseInAppMessagingService::TriggerEvent(const std::string& triggerEventName) {
    // Before the start and after the stop there is no class, and the event is dropped, not kept
    // for later.
    if (javaClass && !AndroidUtils::IsHmsOnly())
        javaClass->CallStatic("triggerEvent", triggerEventName);
}

void AndroidFirebaseInAppMessagingService::SetMessagesSuppressed(bool value) {
    if (javaClass && !AndroidUtils::IsHmsOnly())
        javaClass->CallStatic("setMessagesSuppressed", value);
}

void AndroidFirebaseInAppMessagingService::SetAutomaticDataCollectionEnabled(bool enabled) {
    if (AndroidUtils::IsHmsOnly()) return;
    // The switch may come before the start (consent answered early): the class is at hand anyway.
    Platform::NativeClass(kJavaClass).CallStatic("setAutomaticDataCollectionEnabled", enabled);
}

void AndroidFirebaseInAppMessagingService::OnMessageReceived(const std::string& messageJson) {
    auto message = JsonText::Object(messageJson);
    if (!message) {
        Log::Warning("An in-app message is not a JSON object; it is ignored");
        return;
    }
    // Each message replaces the data of the one before; a message refused above leaves the earlier
    // data in place.
    customData.clear();
    for (auto& [key, value] : message->items()) {
        customData[key] = JsonText::TextOf(value);
        Log::InfoFormat("Custom data {0} = {1}", key, customData[key]);
    }
    // Fired after the map is complete, so a listener that calls GetData sees the whole message.
    messageReceived_.Invoke();
}

// Reached when the proxy is destroyed while it still has its service, that is, without
// DeinitializeOwn.
void AndroidFirebaseInAppMessagingService::OnProxyDestroyed() {
    SetInitialized(false);
    Deinitialized.Invoke();
}

void AndroidFirebaseInAppMessagingComponent::Awake() {
    Log::InfoFormat("{0}::Awake", "AndroidFirebaseInAppMessagingComponent");
    RegisterMessage("OnMessageReceived", [this](const std::string& json) {
        Log::InfoFormat("{0}::OnMessageReceived", "AndroidFirebaseInAppMessagingComponent");
        Log::InfoFormat("Message JSON:\n{0}", json);
        // Service is read when a message arrives, not when the handler is registered, so setting
        // or clearing it later takes effect.
        if (Service) Service->OnMessageReceived(json);
    });
}

void AndroidFirebaseInAppMessagingComponent::OnDestroy() {
    Log::InfoFormat("{0}::OnDestroy", "AndroidFirebaseInAppMessagingComponent");
    if (Service) Service->OnProxyDestroyed();
}

}  // namespace Tessaro::HyperCasual

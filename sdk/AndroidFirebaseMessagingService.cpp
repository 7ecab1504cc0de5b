/*
 * Bridges a Java messaging class to the game's events. Starting up attaches a proxy component to
 * the object the Java class names and then asks for a token; the answers come back as engine
 * messages to the proxy, which forwards them through its raw Service pointer. Message data reach
 * notificationData by two paths: Fetch reads the launch intent, and OnMessageReceived parses JSON
 * delivered while running. Both fill the data before firing the event, so a handler can read
 * GetData() at once.
 */
#include "sdk/AndroidFirebaseMessagingService.h"

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/logger/Log.h"
#include "foundation/utility/NativeProxyUtility.h"
#include "platform/NativeBridge.h"
#include "platform/NativeObject.h"
#include "sdk/AndroidUtils.h"
#include "sdk/JsonText.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;
using Talvane::Log;

namespace {

const Talvane::Initialization::ServiceRegistrar<AndroidFirebaseMessagingService,
                                                IFirebaseMessagingService>
    registrar{"Tessaro.HyperCasual.AndroidFirebaseMessagingService"};

}  // namespace

BILLOW_COMPONENT(AndroidFirebaseMessagingComponent);

// Covers destruction without a preceding DeinitializeOwn: the proxy sits on its own object and
// could outlive this service with a dangling pointer.
AndroidFirebaseMessagingService::~AndroidFirebaseMessagingService() {
    if (auto* proxy = proxy_.Get()) proxy->Service = nullptr;
}

void AndroidFirebaseMessagingService::InitializeOwn() {
    // Leaving here keeps javaClass null and proxyObjectName_ empty, which the later methods rely
    // on to skip native work.
    if (AndroidUtils::IsHmsOnly()) return;
    javaClass = std::make_unique<Platform::NativeClass>(kJavaClass);
    proxyObjectName_ = javaClass->GetStatic("ENGINE_GAME_OBJECT").AsString().value_or("");
    if (!proxyObjectName_.empty()) {
        auto* proxy = Talvane::Utility::NativeProxyUtility::GetOrAddNativeProxy<
            AndroidFirebaseMessagingComponent>(proxyObjectName_);
        // Must be set before fetchToken below, because the proxy drops any notice that arrives
        // while Service is null.
        proxy->Service = this;
        proxy_ = proxy;
    }
    javaClass->CallStatic("fetchToken");
}

void AndroidFirebaseMessagingService::DeinitializeOwn() {
    // Detached before the proxy is removed, so a notice arriving in between is dropped instead of
    // reaching a service that is shutting down.
    if (auto* proxy = proxy_.Get()) proxy->Service = nullptr;
    proxy_.Reset();
    if (AndroidUtils::IsHmsOnly()) return;
    if (!proxyObjectName_.empty())
        Talvane::Utility::NativeProxyUtility::RemoveNativeProxy(proxyObjectName_);
    javaClass.reset();
}

void AndroidFirebaseMessagingService::OnTokenFetchSucceeded(const std::string& token) {
    LogCall("OnTokenFetchSucceeded");
    // Only the first token completes the initialization; later ones just replace pushToken and
    // fire the token event again.
    if (!IsInitialized()) {
        SetInitialized(true);
        InitializationSucceeded.Invoke();
    }
    pushToken = token;
    tokenReceived_.Invoke(token);
}

void AndroidFirebaseMessagingService::OnTokenFetchFailed(const std::string& message) {
    LogCall("OnTokenFetchFailed");
    // A failure after a successful start is ignored, so the service stays initialized and keeps
    // its earlier token.
    if (!IsInitialized()) {
        SetInitialized(false);
        InitializationFailed.Invoke();
    }
}

void AndroidFirebaseMessagingService::ClearNotifications() {
    LogCall("ClearNotifications");
    if (javaClass) javaClass->CallStatic("clearNotifications");
}

void AndroidFirebaseMessagingService::Fetch() {
    LogCall("Fetch");
    Log::InfoFormat("{0}::ProcessIntentExtras", className());
    // Cleared ahead of the early returns, so a Fetch that finds no message leaves HasData() false
    // even if an earlier message had filled the data.
    notificationData.clear();
    Platform::NativeObjectPtr activity = Platform::NativeBridge::CurrentActivity();
    Platform::NativeResult extras =
        activity ? activity->Call("getIntentExtras") : Platform::NativeResult::Ok();
    if (!extras.AsObject()) {
        Log::Info("Intent extras null");
        return;
    }
    int64_t size = extras.Call("size").AsInt().value_or(0);
    Log::InfoFormat("Intent extras size: {0}", size);
    if (size <= 0) return;
    Platform::NativeResult keys = extras.Call("keySet");
    Platform::NativeClass array("java.lang.reflect.Array");
    // Gathered locally because the message id may come after the data keys; without an id nothing
    // is published.
    std::map<std::string, std::string> data;
    std::optional<std::string> messageId;
    for (int64_t i = 0; i < size; ++i) {
        std::optional<std::string> key = array.CallStatic("get", keys.value, i).AsString();
        if (!key) continue;
        Platform::NativeResult value = extras.Call("get", *key);
        std::string text = value.AsObject() ? value.Call("toString").AsString().value_or("") : "";
        Log::InfoFormat("Intent extras {0} = {1}", *key, text);
        if (*key == INTENT_EXTRAS_MESSAGE_ID) messageId = text;
        // The prefix stays in the stored key: "tessaro.level" is kept under that whole name.
        if (key->starts_with(kDataPrefix)) data[*key] = text;
    }
    if (!messageId) return;
    Log::Info("Intent extras contain message, storing data");
    notificationData = std::move(data);
    // insert().second is true only for an id not seen before. With id "m1", the first Fetch fires
    // the event; a second Fetch on the same intent restores the data but stays silent.
    if (processedNotifications.insert(*messageId).second) {
        Log::Info("Intent extras contain new message, sending event");
        messageReceived_.Invoke();
    }
}

// Both checks come before the clear, so a malformed message leaves the previous data in place.
// Unlike Fetch, this keeps every key without a prefix filter and fires for each valid message
// without comparing ids.
void AndroidFirebaseMessagingService::OnMessageReceived(const std::string& messageJson) {
    auto message = JsonText::Object(messageJson);
    if (!message) {
        Log::Warning("A delivered message is not a JSON object; it is ignored");
        return;
    }
    auto data = message->find("data");
    if (data == message->end() || !data->is_object()) {
        Log::Warning("A delivered message has no \"data\" object; it is ignored");
        return;
    }
    notificationData.clear();
    for (auto& [key, value] : data->items()) {
        notificationData[key] = JsonText::TextOf(value);
        Log::InfoFormat("Notification data {0} = {1}", key, notificationData[key]);
    }
    messageReceived_.Invoke();
}

void AndroidFirebaseMessagingComponent::Awake() {
    RegisterMessage("OnMessageReceived", [this](const std::string& json) {
        Log::InfoFormat("{0}::OnMessageReceived", "AndroidFirebaseMessagingComponent");
        Log::InfoFormat("Message JSON:\n{0}", json);
        if (Service) Service->OnMessageReceived(json);
    });
    RegisterMessage("OnTokenFetchSucceeded", [this](const std::string& token) {
        if (Service) Service->OnTokenFetchSucceeded(token);
    });
    RegisterMessage("OnTokenFetchFailed", [this](const std::string& message) {
        if (Service) Service->OnTokenFetchFailed(message);
    });
}

}  // namespace Tessaro::HyperCasual

/*
 * Forwards analytics calls to static methods of a Java wrapper class. Events, properties and
 * consent are dropped first on HMS-only devices; the rest go through one shared class handle, with
 * typed parameters packed into an Android Bundle. The app-instance id takes another path: it is
 * requested here, arrives at FirebaseManager, and GetAppInstanceId reads it from there.
 */
#include "sdk/FirebaseBinding.h"

#include "engine/io/Settings.h"
#include "platform/NativeClass.h"
#include "platform/NativeObject.h"
#include "sdk/AndroidUtils.h"
#include "sdk/FirebaseManager.h"

namespace Tessaro::HyperCasual {
namespace {

// Built on the first call and then reused, so the class handle is not made anew for each event.
Platform::NativeClass& Wrapper() {
    static Platform::NativeClass wrapper(FirebaseBinding::kWrapperClass);
    return wrapper;
}

// Null when the bundle cannot be created; LogEvent then passes that null on to the wrapper.
Platform::NativeObjectPtr MakeBundle(const AnalyticsParameters& parameters) {
    Platform::NativeResult bundle = Platform::NativeClass("android.os.Bundle").New();
    Platform::NativeObjectPtr b = bundle.AsObject();
    if (!b) return nullptr;
    for (const auto& [key, value] : parameters) {
        std::visit(
            [&, &key = key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The branches must follow the alternatives of AnalyticsValue: bool is what
                // remains for the last else, so a new type without its own branch would end up in
                // putBoolean.
                if constexpr (std::is_same_v<V, std::string>)
                    b->Call("putString", key, v);
                else if constexpr (std::is_same_v<V, int32_t>)
                    b->Call("putInt", key, v);
                else if constexpr (std::is_same_v<V, int64_t>)
                    b->Call("putLong", key, v);
                else if constexpr (std::is_same_v<V, float>)
                    b->Call("putFloat", key, v);
                else if constexpr (std::is_same_v<V, double>)
                    b->Call("putDouble", key, v);
                else
                    b->Call("putBoolean", key, v);
            },
            value);
    }
    return b;
}

}  // namespace

void FirebaseBinding::LogEvent(std::string_view name) {
    if (AndroidUtils::IsHmsOnly()) return;
    Wrapper().CallStatic("logEvent", std::string(name));
}

void FirebaseBinding::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
    if (AndroidUtils::IsHmsOnly()) return;
    Wrapper().CallStatic("logEvent", std::string(name), MakeBundle(parameters));
}

void FirebaseBinding::LogEventOnce(std::string_view name) {
    // The name "level_1" gives the key "event_level_1_tracked"; any stored value but 0 means
    // already tracked.
    std::string key = "event_" + std::string(name) + "_tracked";
    if (Engine::Settings::GetInt(key, 0) != 0) return;
    Engine::Settings::SetInt(key, 1);
    LogEvent(name);
}

void FirebaseBinding::SetProperty(std::string_view name, std::string_view value) {
    if (AndroidUtils::IsHmsOnly()) return;
    Wrapper().CallStatic("setUserProperty", std::string(name), std::string(value));
}

void FirebaseBinding::SetConsent(bool hasConsent) {
    if (AndroidUtils::IsHmsOnly()) return;
    Wrapper().CallStatic("setConsent", hasConsent);
}

void FirebaseBinding::RequestAppInstanceId() {
    Wrapper().CallStatic("getAppInstanceId");
}

std::string FirebaseBinding::GetAppInstanceId() {
    return FirebaseManager::AppInstanceId();
}

}  // namespace Tessaro::HyperCasual

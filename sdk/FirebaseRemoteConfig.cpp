/*
 * Fetches remote configuration values through a native wrapper and serves them as strings by key.
 * Static calls go to the one component recorded in Awake; the wrapper answers later through the
 * messages registered there. Values arrive as a list read entry by entry or as one JSON document,
 * and both ways end in FetchSucceeded or FetchFailed, which set the flags before raising the
 * event. Initialize has to come before a fetch, because it obtains the wrapper object.
 */
#include "sdk/FirebaseRemoteConfig.h"

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/JsonNesting.h"
#include "platform/NativeClass.h"
#include "platform/NativeObject.h"
#include "sdk/AndroidUtils.h"
#include "sdk/Delayed.h"
#include "sdk/Log.h"

namespace Tessaro::HyperCasual {
namespace {
// Set in Awake; until then the static calls find no component, and a fetch does nothing.
Engine::Ref<FirebaseRemoteConfig> gInstance;
}

BILLOW_COMPONENT(FirebaseRemoteConfig);

FirebaseRemoteConfig* FirebaseRemoteConfig::instance() {
    return gInstance.Get();
}

// The instance is recorded before the handlers are registered, so a listener run by an answer can
// already use the static getters.
void FirebaseRemoteConfig::Awake() {
    gInstance = this;
    RegisterMessage("OnInitializeSucceeded",
                    [this](const std::string&) { OnInitializeSucceeded(); });
    RegisterMessage("ConfigInitialized", [this](const std::string& m) { ConfigInitialized(m); });
    RegisterMessage("OnInitializeFailed", [this](const std::string&) { OnInitializeFailed(); });
    RegisterMessage("OnFetchFailed", [this](const std::string&) { OnFetchFailed(); });
    RegisterMessage("ConfigLoadFailed", [this](const std::string& m) { ConfigLoadFailed(m); });
    RegisterMessage("OnFetchSucceeded", [this](const std::string&) { OnFetchSucceeded(); });
    RegisterMessage("ConfigJsonReceiver", [this](const std::string& j) { ConfigJsonReceiver(j); });
}

void FirebaseRemoteConfig::OnDestroy() {
    remoteConfigJava.reset();
}

// The flag records that the call was made, not that it worked: it turns true even without a
// component.
void FirebaseRemoteConfig::Initialize() {
    firebaseConfigInitialized = true;
    if (auto* self = instance()) self->_Initialize(kMinimumFetchIntervalSeconds);
}

void FirebaseRemoteConfig::_Initialize(int minimumFetchInterval) {
    if (AndroidUtils::IsHmsOnly()) {
        // No wrapper to ask: say the fetch failed, once the caller has subscribed.
        StartCoroutine(Delayed::EndOfFrame([this] { FetchFailed("no store services"); }));
        return;
    }
    Platform::NativeClass wrapper(kWrapperClass);
    // Kept for the later fetch and for reading the values; OnDestroy lets it go.
    remoteConfigJava = wrapper.CallStatic("getInstance").AsObject();
    if (!remoteConfigJava) {
        StartCoroutine(Delayed::EndOfFrame([this] { FetchFailed("no native wrapper"); }));
        return;
    }
    // The cast sends the interval as a 64-bit argument, where a plain int would go over as a
    // narrower type.
    remoteConfigJava->Call("initialize", static_cast<int64_t>(minimumFetchInterval));
}

void FirebaseRemoteConfig::FetchFirebaseRemoteConfig() {
    if (auto* self = instance()) self->_FetchRemoteConfig();
}

void FirebaseRemoteConfig::_FetchRemoteConfig() {
    // Returns without any event; on a device without the wrapper, _Initialize has already arranged
    // the failure notice.
    if (AndroidUtils::IsHmsOnly() || !remoteConfigJava) return;
    remoteConfigJava->Call("fetch");
}

// The pointer leads into remoteConfigs, so use it at once: the next successful fetch may clear or
// replace the map. GetValueForKey copies the value for callers that keep it.
const std::string* FirebaseRemoteConfig::FindValue(std::string_view key) {
    FirebaseRemoteConfig* self = instance();
    if (!self) return nullptr;
    auto it = self->remoteConfigs.find(key);
    return it == self->remoteConfigs.end() ? nullptr : &it->second;
}

std::string FirebaseRemoteConfig::GetValueForKey(std::string_view key) {
    const std::string* v = FindValue(key);
    return v ? *v : std::string();
}

// Either this answer or ConfigInitialized raises the same event; neither touches the flags, as no
// values have come yet.
void FirebaseRemoteConfig::OnInitializeSucceeded() {
    FirebaseRemoteConfigInitializedSuccessfulEvent.Invoke();
}
void FirebaseRemoteConfig::ConfigInitialized(const std::string&) {
    FirebaseRemoteConfigInitializedSuccessfulEvent.Invoke();
}
void FirebaseRemoteConfig::OnInitializeFailed() {
    FetchFailed("initialisation failed");
}
void FirebaseRemoteConfig::OnFetchFailed() {
    FetchFailed("fetch failed");
}
void FirebaseRemoteConfig::ConfigLoadFailed(const std::string&) {
    FetchFailed("load failed");
}
// The message carries no values, so they are now read from the wrapper; success is announced only
// after that.
void FirebaseRemoteConfig::OnFetchSucceeded() {
    GetRemoteConfigData();
}

void FirebaseRemoteConfig::GetRemoteConfigData() {
    if (!remoteConfigJava) {
        FetchFailed("no native wrapper");
        return;
    }
    Platform::NativeResult list = remoteConfigJava->Call("getRemoteConfigs");
    // A size that cannot be read becomes -1 and counts as a failure, while 0 is a valid empty
    // configuration that clears the old values.
    int64_t size = list.Call("size").AsInt().value_or(-1);
    if (size < 0) {
        // The wrapper said it fetched but gives nothing to read: the values stay as they were.
        FetchFailed("the values could not be read");
        return;
    }
    // Cleared only once the list is known to be readable, so a failure above keeps the earlier
    // values.
    remoteConfigs.clear();
    for (int64_t i = 0; i < size; ++i) {
        // Each entry's handle goes when `entry` goes out of scope, also when a read fails.
        Platform::NativeResult entry = list.Call("get", i);
        auto key = entry.Get("key").AsString();
        auto value = entry.Get("value").AsString();
        // An entry lacking a readable key or value is skipped, and the rest still load. For a
        // repeated key the later entry wins.
        if (key && value) remoteConfigs[*key] = *value;
    }
    FetchSucceeded("wrapper");
}

// An empty text changes no values and still ends as a successful fetch.
void FirebaseRemoteConfig::ConfigJsonReceiver(const std::string& json) {
    if (!json.empty()) {
        nlohmann::json doc;
        // Values are printed back into text below, which recurses once per level of nesting.
        const bool fits = json.size() <= kMaxJsonBytes && Engine::JsonNesting::Within(json);
        // The size and nesting checks come before parsing. With exceptions turned off, bad text
        // gives a discarded document, which the next test catches.
        if (fits) doc = nlohmann::json::parse(json, nullptr, false);
        if (!fits || doc.is_discarded() || !doc.is_object()) {
            // Taking this for a successful fetch would hide that nothing arrived.
            if (Engine::Console::FirstTime("remote-config:json"))
                Utils::Log::Warning(
                    "FirebaseRemoteConfig :: ConfigJsonReceiver :: not a JSON object of at most 1 "
                    "MiB; the values stay as they were");
            FetchFailed("the delivered JSON is not an object");
            return;
        }
        // Strings are stored without quotes and other types as JSON text:
        // {"a":1,"b":"x","c":[1,2]} gives "1", "x" and "[1,2]". The new set replaces the old one
        // whole, so keys absent from it disappear.
        PropertyList::Dictionary values;
        for (auto& [k, v] : doc.items())
            values[k] = v.is_string() ? v.get<std::string>() : v.dump();
        remoteConfigs = std::move(values);
    }
    FetchSucceeded("json");
}

// The flags are set before the event, so listeners that check them see the finished state.
void FirebaseRemoteConfig::FetchSucceeded(const char* source) {
    firebaseConfigReady = true;
    firebaseConfigFetched = true;
    Engine::EventLog::Write("remote_config_values",
                            {{"ok", true}, {"via", source}, {"keys", remoteConfigs.size()}});
    FirebaseRemoteConfigFetchedSuccessfulEvent.Invoke();
}

// Marks the fetch as over but leaves firebaseConfigReady alone: it stays true if an earlier fetch
// succeeded.
void FirebaseRemoteConfig::FetchFailed(const char* why) {
    firebaseConfigFetched = true;
    Engine::EventLog::Write("remote_config_values",
                            {{"ok", false}, {"reason", why}, {"keys", remoteConfigs.size()}});
    FirebaseRemoteConfigFetchedFailEvent.Invoke();
}

void FirebaseRemoteConfig::ResetForTesting() {
    firebaseConfigInitialized = firebaseConfigReady = firebaseConfigFetched = false;
    gInstance.Reset();
}

}  // namespace Tessaro::HyperCasual

#pragma once
// The remote configuration: talks to the native wrapper, keeps the fetched values, and
// announces when a fetch has finished or failed. Lives on the object "FirebaseRemoteConfig",
// to which the wrapper sends its answers by name.
//
// The static flags never go back to false in a process. A failed fetch keeps the values of an
// earlier good one. Where the device has no store services nothing is asked of the wrapper,
// and the first Initialize announces a failed fetch at the end of its frame, so that whoever
// waits for a fetch to finish is released.

#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "platform/NativeValue.h"
#include "sdk/PropertyList.h"

namespace Tessaro::HyperCasual {

class FirebaseRemoteConfig final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "FirebaseRemoteConfig";
    static constexpr const char* kWrapperClass =
        "com.tessaro.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig";
    static constexpr int kMinimumFetchIntervalSeconds = 3600;
    // A delivered JSON document larger than this is refused.
    static constexpr size_t kMaxJsonBytes = 1u << 20;

    static bool FirebaseConfigInitialized() { return firebaseConfigInitialized; }
    static bool FirebaseConfigReady() { return firebaseConfigReady; }
    static bool FirebaseConfigFetched() { return firebaseConfigFetched; }

    static inline Engine::Event<> FirebaseRemoteConfigInitializedSuccessfulEvent;
    // Kept for listeners; a failed initialisation is announced as a failed fetch.
    static inline Engine::Event<> FirebaseRemoteConfigInitializedFailEvent;
    static inline Engine::Event<> FirebaseRemoteConfigFetchedSuccessfulEvent;
    static inline Engine::Event<> FirebaseRemoteConfigFetchedFailEvent;

    static void Initialize();
    void _Initialize(int minimumFetchInterval);
    static void FetchFirebaseRemoteConfig();
    void FetchRemoteConfig() { _FetchRemoteConfig(); }
    void _FetchRemoteConfig();

    // The value for the key; empty without the component, before a fetch, or for a missing key.
    static std::string GetValueForKey(std::string_view key);
    // The same without a copy; null when there is none.
    static const std::string* FindValue(std::string_view key);

    // The wrapper's answers (engine messages).
    void OnInitializeSucceeded();
    void ConfigInitialized(const std::string& msg);
    void OnInitializeFailed();
    void OnFetchFailed();
    void ConfigLoadFailed(const std::string& msg);
    void OnFetchSucceeded();
    void ConfigJsonReceiver(const std::string& json);

    void Awake() override;
    void OnDestroy() override;

    static FirebaseRemoteConfig* instance();
    const PropertyList::Dictionary& values() const { return remoteConfigs; }
    static void ResetForTesting();

    Platform::NativeObjectPtr remoteConfigJava;
    PropertyList::Dictionary remoteConfigs;

private:
    void GetRemoteConfigData();
    void FetchSucceeded(const char* source);
    void FetchFailed(const char* why);

    static inline bool firebaseConfigInitialized = false;
    static inline bool firebaseConfigReady = false;
    static inline bool firebaseConfigFetched = false;
};

}  // namespace Tessaro::HyperCasual

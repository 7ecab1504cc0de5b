#pragma once
// The publisher's native remote-configuration wrapper on a desktop: the bridge class
// "com.tessaro.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig".
//
//   "getInstance" (static)  the one wrapper
//   "initialize"(seconds)   the minimum fetch interval; answers "OnInitializeSucceeded"
//   "fetch"                 fetches the document (below); answers "OnFetchSucceeded" or
//                           "OnFetchFailed"
//   "getRemoteConfigs"      the values of the last fetch: a list with "size" and "get"(index)
//                           whose entries have the text fields "key" and "value"
//
// Answers are engine messages to the object "FirebaseRemoteConfig" (so they arrive on the
// main thread). The document is a JSON object of key → value fetched over HTTP(S) from the
// RemoteConfig service endpoint (ServiceEndpoints; `--backend URL` moves it), asking with the
// last copy's ETag so that an unchanged document costs no body. A fetch within the minimum interval
// of the last one that reached the network answers from the last good copy, kept in the data folder
// ("remote-config.json"); so does a fetch that fails while a copy exists (offline). Only with
// no copy at all does a failed fetch answer "OnFetchFailed". A document that is not a JSON
// object, or larger than RemoteConfigDocument::kMaxBytes, counts as a failed fetch (logged once).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/NativeObject.h"

namespace Platform {

class RemoteConfigWrapper final : public NativeObject {
public:
    static constexpr const char* kClassName =
        "com.tessaro.sdk.firebaseremoteconfig.NativeFirebaseRemoteConfig";
    static constexpr const char* kTargetObject = "FirebaseRemoteConfig";
    static constexpr const char* kCacheFile = "remote-config.json";
    static constexpr double kFetchTimeoutSeconds = 10;

    RemoteConfigWrapper();
    static std::shared_ptr<RemoteConfigWrapper> Shared();

    void initialize(int64_t minimumFetchIntervalSeconds);
    void fetch();
    NativeObjectPtr getRemoteConfigs();

    // Seconds since the epoch, for the fetch interval; tests set their own.
    static void SetClock(std::function<int64_t()> clock);
    // Forgets the values, the interval and the loaded copy (tests).
    static void ResetForTesting();
    // Fetches that went to the network (tests).
    static int networkFetches();
};

}  // namespace Platform

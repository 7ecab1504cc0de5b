#pragma once
// The publisher's native analytics wrapper ("com.tessaro.sdk.firebase.core.Analytics") on the
// desktop: static "logEvent" (a name, and optionally a bundle of parameters),
// "setUserProperty", "setConsent" and "getAppInstanceId" (answered later by the message
// "AppInstanceIdReceived" to the object "FirebaseManager").
//
// Every event goes to the event log ("sdk_analytics_event") and, once the analytics consent
// is granted, to the backend's collector through the disk-queued AnalyticsUploader when one is
// installed. Events logged before the consent is answered wait in memory (at most
// kMaxWaiting, the oldest dropped first) and are sent or dropped with the answer; with the
// consent denied nothing is sent. The app-instance id is made once per installation and kept
// in the persistent data folder ("analytics-instance-id"). Thread-safe.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

class AnalyticsWrapper {
public:
    static constexpr const char* kClassName = "com.tessaro.sdk.firebase.core.Analytics";
    static constexpr const char* kIdFileName = "analytics-instance-id";
    static constexpr size_t kMaxWaiting = 1000;

    static void LogEvent(const std::string& name, nlohmann::json params);
    static void SetUserProperty(const std::string& name, const std::string& value);
    static void SetConsent(bool granted);
    static std::string AppInstanceId();

    // What it was told: events in order (name and parameters), user properties, the consent.
    struct Event {
        std::string name;
        nlohmann::json params;
    };
    static std::vector<Event> events();
    static std::map<std::string, std::string> userProperties();
    static std::optional<bool> consent();
    static void ResetForTesting();
};

}  // namespace Platform

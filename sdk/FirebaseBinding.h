#pragma once
// The analytics binding: static calls into the publisher's native analytics wrapper
// "com.tessaro.sdk.firebase.core.Analytics". On a device without the store's services
// (AndroidUtils::IsHmsOnly) events, properties and consent are not sent.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Tessaro::HyperCasual {

using AnalyticsValue = std::variant<std::string, int32_t, int64_t, float, double, bool>;
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;

class FirebaseBinding {
public:
    static constexpr const char* kWrapperClass = "com.tessaro.sdk.firebase.core.Analytics";

    static void LogEvent(std::string_view name);
    // The parameters go over as a platform bundle, each with the putter of its type.
    static void LogEvent(std::string_view name, const AnalyticsParameters& parameters);
    // At most once per installation (stored "event_" + name + "_tracked").
    static void LogEventOnce(std::string_view name);
    static void SetProperty(std::string_view name, std::string_view value);
    static void SetConsent(bool hasConsent);
    // The wrapper answers later by delivering AppInstanceIdReceived to "FirebaseManager".
    static void RequestAppInstanceId();
    static std::string GetAppInstanceId();
    // Nothing on this platform.
    static void InitializeConfig() {}
    static void FetchConfig() {}
    static void ManualRegisterNotification() {}
};

}  // namespace Tessaro::HyperCasual

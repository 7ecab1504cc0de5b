#pragma once
// Crash reporting through the publisher's native wrapper "com.tessaro.sdk.firebase.FCrashlytics"
// (IFirebaseCrashlyticsService). Every call passes its arguments on unchanged, also on a device
// without the store's services; the boolean form of a custom key goes as a boolean.

#include "sdk/FirebaseServiceBase.h"
#include "sdk/IFirebaseCrashlyticsService.h"

namespace Tessaro::HyperCasual {

class AndroidFirebaseCrashlyticsService final : public IFirebaseCrashlyticsService,
                                                public FirebaseServiceBase {
public:
    static constexpr const char* FirebaseCrashlyticsJavaClass =
        "com.tessaro.sdk.firebase.FCrashlytics";
    AndroidFirebaseCrashlyticsService()
        : FirebaseServiceBase("AndroidFirebaseCrashlyticsService") {}

    using IFirebaseCrashlyticsService::SetCustomKey;
    void SetCustomKey(const std::string& key, const std::string& value) override;
    void SetCustomKey(const std::string& key, int value) override;
    void SetCustomKey(const std::string& key, float value) override;
    void SetCustomKey(const std::string& key, bool value) override;
    void LogMessage(const std::string& message) override;
    void SetUserId(const std::string& identifier) override;
    // The error goes as its text: its type and its message.
    void LogException(const std::exception& ex) override;
    void SetCrashlyticsCollectionEnabled(bool enabled) override;
    void CrashlyticsCrash() override;
};

}  // namespace Tessaro::HyperCasual

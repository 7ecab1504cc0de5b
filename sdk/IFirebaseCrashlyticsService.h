#pragma once
// Crash reporting as the registry offers it: custom keys, log lines, the user id, handled
// errors, the collection switch, and a test crash. Main thread.

#include <exception>
#include <string>

#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class IFirebaseCrashlyticsService : public virtual Talvane::ICoreServiceBase {
public:
    static constexpr const char* FullName = "Tessaro.HyperCasual.IFirebaseCrashlyticsService";

    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
    virtual void SetCustomKey(const std::string& key, int value) = 0;
    virtual void SetCustomKey(const std::string& key, float value) = 0;
    virtual void SetCustomKey(const std::string& key, bool value) = 0;
    // Without these a literal would pick the bool form.
    void SetCustomKey(const std::string& key, const char* value) {
        SetCustomKey(key, std::string(value ? value : ""));
    }
    virtual void LogMessage(const std::string& message) = 0;
    virtual void SetUserId(const std::string& identifier) = 0;
    virtual void LogException(const std::exception& ex) = 0;
    virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
    // Asks the native side to crash the application (to test crash reporting).
    virtual void CrashlyticsCrash() = 0;
};

}  // namespace Tessaro::HyperCasual

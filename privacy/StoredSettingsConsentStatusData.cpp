#include "privacy/StoredSettingsConsentStatusData.h"

#include <climits>
#include <mutex>
#include <set>

#include "engine/core/EventLog.h"
#include "engine/io/Settings.h"
#include "foundation/logger/Log.h"
#include "privacy/ConsentStatusDataUtility.h"

namespace Talvane::Privacy {
namespace {
// Once per key and value for the whole run: the value stays until it is answered again and
// would otherwise be reported on every read.
bool FirstReport(const std::string& key, const std::string& what) {
    static std::mutex mutex;
    static std::set<std::pair<std::string, std::string>> reported;
    std::lock_guard lock(mutex);
    return reported.emplace(key, what).second;
}

static const ConsentStatusDataRegistrar<StoredSettingsConsentStatusData> registrar{
    StoredSettingsConsentStatusData::FullName};
}  // namespace

ConsentStatus StoredSettingsConsentStatusData::ReadStatus(const std::string& key) {
    if (!Engine::Settings::HasKey(key)) return ConsentStatus::Unknown;
    // Integers are kept apart from floats and texts: a value of another kind answers the
    // default, which no status uses.
    int stored = Engine::Settings::GetInt(key, INT_MIN);
    if (stored == INT_MIN) {
        if (FirstReport(key, "kind"))
            Log::ErrorFormat(
                "Stored consent status '{0}' is not a number. It reads as Unknown until the "
                "consent is answered again.",
                key);
        return ConsentStatus::Unknown;
    }
    if (auto status = ConsentStatusFromInt(stored)) return *status;
    if (FirstReport(key, std::to_string(stored)))
        Log::ErrorFormat(
            "Stored consent status '{0}' holds {1}, which is not a consent status. It reads as "
            "Unknown until the consent is answered again.",
            key, stored);
    return ConsentStatus::Unknown;
}

ConsentStatus StoredSettingsConsentStatusData::GetConsentStatus(ConsentType consentType) {
    return ReadStatus(ConsentStatusDataUtility::GetConsentStatusKey(consentType));
}

void StoredSettingsConsentStatusData::SetConsentStatus(ConsentType consentType,
                                                       ConsentStatus consentStatus) {
    Engine::Settings::SetInt(ConsentStatusDataUtility::GetConsentStatusKey(consentType),
                             static_cast<int>(consentStatus));
}

Tasks::Task<bool> StoredSettingsConsentStatusData::SaveConsentStatuses() {
    Engine::Settings::Save();
    return Tasks::Task<bool>::FromResult(true);
}

}  // namespace Talvane::Privacy

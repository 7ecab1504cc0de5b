#pragma once
// The statuses in the engine's stored settings, one integer per kind. A stored value that is not
// a status (another kind of value, a number outside the enumeration) reads as Unknown, with one
// logged error per key, and stays until the kind is answered again.

#include "privacy/IConsentStatusData.h"

namespace Talvane::Privacy {

class StoredSettingsConsentStatusData final : public IConsentStatusData {
public:
    static constexpr const char* FullName = "Talvane.Privacy.StoredSettingsConsentStatusData";

    Tasks::Task<void> WaitForInitialization() override { return Tasks::CompletedTask(); }
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    // Flushes the stored settings before answering true.
    Tasks::Task<bool> SaveConsentStatuses() override;

    // Reads a stored status under `key`; shared with the advertising-identifier cache.
    static ConsentStatus ReadStatus(const std::string& key);
};

}  // namespace Talvane::Privacy

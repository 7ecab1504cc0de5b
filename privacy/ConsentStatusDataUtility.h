#pragma once
// Where a consent kind's status is stored: "consent_status_" + the kind's name
// ("consent_status_PrivacyPolicy"), holding the status as an integer.

#include <string>

#include "privacy/ConsentType.h"

namespace Talvane::Privacy {

class ConsentStatusDataUtility {
public:
    static constexpr const char* ConsentStatusPrefKeyPrefix = "consent_status_";
    static std::string GetConsentStatusKey(ConsentType consentType) {
        return ConsentStatusPrefKeyPrefix + ToString(consentType);
    }
};

}  // namespace Talvane::Privacy

#pragma once
// A store of the ordinary consent kinds' statuses (every kind but the advertising identifier).
// Chosen by registered type name in the "consent" node (consentStatusDataTypeName) and made
// without arguments; see ConsentStatusDataRegistrar.

#include <string>
#include <vector>

#include "foundation/reflection/ClassRegistry.h"
#include "foundation/tasks/Task.h"
#include "privacy/ConsentType.h"

namespace Talvane::Privacy {

class IConsentStatusData {
public:
    static constexpr const char* TypeCategory = "consentStatusData";

    virtual ~IConsentStatusData() = default;
    // Completes when the store can be read.
    virtual Tasks::Task<void> WaitForInitialization() = 0;
    virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
    virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
    // Makes the statuses durable; true once they are.
    virtual Tasks::Task<bool> SaveConsentStatuses() = 0;
};

template <class T>
struct ConsentStatusDataRegistrar {
    explicit ConsentStatusDataRegistrar(std::string name, std::vector<std::string> former = {}) {
        [[maybe_unused]] Reflection::ClassRegistrar<T, IConsentStatusData> registrar(
            std::move(name), IConsentStatusData::TypeCategory, std::move(former));
    }
};

}  // namespace Talvane::Privacy

#pragma once
// The status of the advertising-identifier kind: not a question the game asks but the
// platform's ad-tracking setting. The first registered implementation is used; see
// AdvertisingIdentifierStatusDataRegistrar.

#include <string>

#include "engine/core/Event.h"
#include "foundation/reflection/ClassRegistry.h"
#include "foundation/tasks/Task.h"
#include "privacy/ConsentType.h"

namespace Talvane::Privacy {

class IAdvertisingIdentifierStatusData {
public:
    static constexpr const char* TypeCategory = "advertisingIdentifierStatusData";

    virtual ~IAdvertisingIdentifierStatusData() = default;
    // Fired on the main thread when the status changes.
    virtual Engine::Event<ConsentStatus>& ConsentStatusChanged() = 0;
    // Completes when the running platform query has answered or given up; never faults.
    virtual Tasks::Task<void> WaitForInitialization() = 0;
    virtual ConsentStatus GetConsentStatus() = 0;
    virtual void SetConsentStatus(ConsentStatus consentStatus) = 0;
};

template <class T>
struct AdvertisingIdentifierStatusDataRegistrar {
    explicit AdvertisingIdentifierStatusDataRegistrar(std::string name) {
        [[maybe_unused]] Reflection::ClassRegistrar<T, IAdvertisingIdentifierStatusData> registrar(
            std::move(name), IAdvertisingIdentifierStatusData::TypeCategory);
    }
};

}  // namespace Talvane::Privacy

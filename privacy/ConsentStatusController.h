#pragma once
// Routes each consent kind to where its status lives: the advertising-identifier kind to the
// platform-backed status, every other kind to the store named by the "consent" node. Either may
// be missing (logged when the controller is made): its kinds then read Unknown and writes to
// them do nothing.

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "foundation/tasks/Task.h"
#include "privacy/IAdvertisingIdentifierStatusData.h"
#include "privacy/IConsentStatusData.h"

namespace Talvane::Privacy {

class ConsentStatusController {
public:
    explicit ConsentStatusController(const std::string& consentStatusDataTypeName);

    ConsentStatus GetConsentStatus(ConsentType consentType);
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus);
    // False at once without a store.
    Tasks::Task<bool> SaveConsentStatuses();
    // The advertising-identifier status first, then the store.
    Tasks::Task<void> WaitForInitialization();

    // Changes of the advertising-identifier kind; the consent service announces the others.
    Engine::Event<ConsentType, ConsentStatus> ConsentStatusChanged;

    bool HasConsentStatusData() const { return consentStatusData != nullptr; }
    bool HasAdvertisingIdentifierStatusData() const {
        return advertisingIdentifierStatusData != nullptr;
    }

private:
    std::shared_ptr<IConsentStatusData> consentStatusData;
    std::shared_ptr<IAdvertisingIdentifierStatusData> advertisingIdentifierStatusData;
    Engine::ScopedConnection advertisingIdentifierChanged_;
};

}  // namespace Talvane::Privacy

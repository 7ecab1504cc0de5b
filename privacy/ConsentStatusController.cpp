/*
 * Serves consent statuses from two objects made by reflection: the store whose type name the
 * constructor receives, and the first advertising-identifier implementation that can be created.
 * Reads and writes compare the kind with AdvertisingIdentifier to pick one of them, and null
 * checks let the controller work with either missing. Changes on the advertising side are passed
 * on through ConsentStatusChanged, while a write to the store raises nothing here. Saving concerns
 * the store alone; waiting covers both.
 */
#include "privacy/ConsentStatusController.h"

#include "foundation/logger/Log.h"

namespace Talvane::Privacy {
namespace {
// Holds the two objects, not the controller: the wait may outlive it.
Tasks::Task<void> WaitForBoth(std::shared_ptr<IAdvertisingIdentifierStatusData> advertising,
                              std::shared_ptr<IConsentStatusData> store) {
    if (advertising) co_await advertising->WaitForInitialization();
    if (store) co_await store->WaitForInitialization();
}
}  // namespace

ConsentStatusController::ConsentStatusController(const std::string& consentStatusDataTypeName) {
    const Engine::TypeInfo* type = Reflection::FindType(consentStatusDataTypeName);
    std::string why;
    try {
        consentStatusData =
            Reflection::CreateInstance<IConsentStatusData>(type, IConsentStatusData::TypeCategory);
    } catch (const std::exception& e) {
        // Kept for the check below, which also covers a null returned without an exception; the
        // text is then empty and only the general error is logged.
        why = e.what();
    }
    if (!consentStatusData) {
        Log::ErrorFormat(
            "{0} could not create instance of '{1}'. Consent statuses won't be saved. Check '{2}'",
            "ConsentStatusController", consentStatusDataTypeName, "ConsentConfigNode");
        if (!why.empty()) Log::Error(why);
    }

    auto implementations =
        Reflection::TypesInCategory(IAdvertisingIdentifierStatusData::TypeCategory);
    // A candidate that throws is logged and the next one is tried. The first success ends the
    // search, so the order of the list decides between several usable ones.
    for (const Engine::TypeInfo* candidate : implementations) {
        try {
            advertisingIdentifierStatusData =
                Reflection::CreateInstance<IAdvertisingIdentifierStatusData>(
                    candidate, IAdvertisingIdentifierStatusData::TypeCategory);
        } catch (const std::exception& e) {
            Log::ErrorFormat("{0} could not create '{1}': {2}", "ConsentStatusController",
                             candidate->name, std::string(e.what()));
        }
        if (advertisingIdentifierStatusData) break;
    }
    if (!advertisingIdentifierStatusData) {
        Log::WarningFormat(
            "{0} could not find implementation of '{1}' for current platform. Status of "
            "AdvertisingIdentifier consent will stay Unknown.",
            "ConsentStatusController", "IAdvertisingIdentifierStatusData");
        return;
    }
    advertisingIdentifierChanged_ =
        advertisingIdentifierStatusData->ConsentStatusChanged().Add([this](ConsentStatus status) {
            ConsentStatusChanged.Invoke(ConsentType::AdvertisingIdentifier, status);
        });
}

ConsentStatus ConsentStatusController::GetConsentStatus(ConsentType consentType) {
    // Equality, not a flag test: Analytics | AdvertisingIdentifier is 2 | 8 = 10, which differs
    // from 8 and would go to the store whole. Pass one kind at a time.
    if (consentType == ConsentType::AdvertisingIdentifier)
        return advertisingIdentifierStatusData ? advertisingIdentifierStatusData->GetConsentStatus()
                                               : ConsentStatus::Unknown;
    return consentStatusData ? consentStatusData->GetConsentStatus(consentType)
                             : ConsentStatus::Unknown;
}

void ConsentStatusController::SetConsentStatus(ConsentType consentType,
                                               ConsentStatus consentStatus) {
    if (consentType == ConsentType::AdvertisingIdentifier) {
        if (advertisingIdentifierStatusData)
            advertisingIdentifierStatusData->SetConsentStatus(consentStatus);
        // Returns even without a status object, so a write of this kind is dropped rather than
        // sent to the store.
        return;
    }
    if (consentStatusData) consentStatusData->SetConsentStatus(consentType, consentStatus);
}

Tasks::Task<bool> ConsentStatusController::SaveConsentStatuses() {
    if (!consentStatusData) return Tasks::Task<bool>::FromResult(false);
    return consentStatusData->SaveConsentStatuses();
}

Tasks::Task<void> ConsentStatusController::WaitForInitialization() {
    return WaitForBoth(advertisingIdentifierStatusData, consentStatusData);
}

}  // namespace Talvane::Privacy

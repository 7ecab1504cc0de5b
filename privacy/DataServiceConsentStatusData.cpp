/*
 * Keeps each consent status as an integer property in the data module's default local container.
 * Reads, writes and saves first go through Validate, which fetches the service anew, so no pointer
 * to it is held between calls. Waiting follows its own path: it looks at the container directly
 * and, if that has not loaded, completes a shared task from the module's initialization event. A
 * write only sets the property; saving is a separate call.
 */
#include "privacy/DataServiceConsentStatusData.h"

#include <stdexcept>

#include "foundation/core/Core.h"
#include "foundation/logger/Log.h"
#include "privacy/ConsentStatusDataUtility.h"
#include "privacy/IDataService.h"

namespace Talvane::Privacy {
namespace {
// Constructed during static initialization, which registers the class under FullName before any
// controller made later looks it up by name.
static const ConsentStatusDataRegistrar<DataServiceConsentStatusData> registrar{
    DataServiceConsentStatusData::FullName};
}  // namespace

DataServiceConsentStatusData::DataServiceConsentStatusData() {
    // Only the module's presence is checked here. The container key is left to Validate, so an
    // object can be made before the key is set.
    if (!::Core::GetService<Data::IDataService>())
        throw std::runtime_error(
            "DataServiceConsentStatusData requires Data module that is not installed. Either "
            "install Data module or change '$consentStatusDataTypeName' in '$ConsentConfigNode'.");
}

Data::IDataService* DataServiceConsentStatusData::Validate() const {
    auto* data = ::Core::GetService<Data::IDataService>();
    if (!data) {
        Log::ErrorFormat("{0} not found. Make sure Data module is installed when using '{1}'.",
                         Data::IDataService::FullName, "DataServiceConsentStatusData");
        return nullptr;
    }
    // Checked after the null test because the key is read from the service itself.
    if (data->DefaultLocalContainerKey().empty()) {
        Log::ErrorFormat(
            "{0} requires '{1}' to be set. Setting/Getting status of consents will not work.",
            "DataServiceConsentStatusData", "DefaultLocalContainerKey");
        return nullptr;
    }
    return data;
}

Tasks::Task<void> DataServiceConsentStatusData::WaitForInitialization() {
    auto* data = ::Core::GetService<Data::IDataService>();
    // Without a data module nothing will ever load: there is nothing to wait for.
    if (!data) return Tasks::CompletedTask();
    std::string key = data->DefaultLocalContainerKey();
    if (data->IsContainerInitialized(key)) return Tasks::CompletedTask();
    // Callers that wait while a load is pending share one task. Replacing the source here would
    // leave earlier waiters with a task that the handler below no longer completes.
    if (dataContainerInitializationCompletionSource &&
        !dataContainerInitializationCompletionSource->IsCompleted())
        return dataContainerInitializationCompletionSource->GetTask();
    dataContainerInitializationCompletionSource.emplace();
    // The key is captured by value, so the wait stays tied to the container that was the default
    // when it began.
    containerInitialized_ =
        data->ContainerInitializationSucceeded().Add([this, key](const std::string& containerKey) {
            if (containerKey != key) return;
            containerInitialized_.Disconnect();
            dataContainerInitializationCompletionSource->TrySetResult();
        });
    return dataContainerInitializationCompletionSource->GetTask();
}

ConsentStatus DataServiceConsentStatusData::GetConsentStatus(ConsentType consentType) {
    Data::IDataService* data = Validate();
    if (!data) return ConsentStatus::Unknown;
    auto property = data->GetProperty(ConsentStatusDataUtility::GetConsentStatusKey(consentType),
                                      static_cast<int32_t>(ConsentStatus::Unknown),
                                      data->DefaultLocalContainerKey());
    if (!property) return ConsentStatus::Unknown;
    // A stored 1 reads as Granted; a number outside the enumeration, such as 7, becomes absent and
    // reads as Unknown.
    return ConsentStatusFromInt(property->Value()).value_or(ConsentStatus::Unknown);
}

void DataServiceConsentStatusData::SetConsentStatus(ConsentType consentType,
                                                    ConsentStatus consentStatus) {
    Data::IDataService* data = Validate();
    if (!data) return;
    auto property = data->GetProperty(ConsentStatusDataUtility::GetConsentStatusKey(consentType),
                                      static_cast<int32_t>(ConsentStatus::Unknown),
                                      data->DefaultLocalContainerKey());
    if (property) property->SetValue(static_cast<int32_t>(consentStatus));
}

Tasks::Task<bool> DataServiceConsentStatusData::SaveConsentStatuses() {
    Data::IDataService* data = Validate();
    if (!data) return Tasks::Task<bool>::FromResult(false);
    // The callback takes its own copy of the completion source and does not capture this, so it
    // can answer after this method has returned.
    Tasks::TaskCompletionSource<bool> saved;
    data->Save(data->DefaultLocalContainerKey(),
               [saved](const std::string&, bool success) { saved.TrySetResult(success); });
    return saved.GetTask();
}

}  // namespace Talvane::Privacy

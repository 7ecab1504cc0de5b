#pragma once
// The statuses in the framework's data module (IDataService), in its default local container,
// under the same keys as the stored-settings store. Making one without a data module throws
// std::runtime_error: the status controller reports it and runs without a store.
//
// Every read and write first checks the data module is still there and names a default local
// container; when not, the error is logged, reads answer Unknown and writes are dropped.

#include <memory>
#include <optional>

#include "engine/core/Event.h"
#include "foundation/tasks/TaskCompletionSource.h"
#include "privacy/IConsentStatusData.h"

namespace Talvane::Data {
class IDataService;
}

namespace Talvane::Privacy {

class DataServiceConsentStatusData final : public IConsentStatusData {
public:
    static constexpr const char* FullName = "Talvane.Privacy.DataServiceConsentStatusData";

    DataServiceConsentStatusData();

    // At once when the default local container has loaded, else when it reports so (reports of
    // other containers are ignored).
    Tasks::Task<void> WaitForInitialization() override;
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    // Completes with the success the data module reports for the saved container; false at once
    // when the store cannot be used.
    Tasks::Task<bool> SaveConsentStatuses() override;

private:
    // The data module, or null after logging why it cannot be used.
    Data::IDataService* Validate() const;

    std::optional<Tasks::TaskCompletionSource<>> dataContainerInitializationCompletionSource;
    Engine::ScopedConnection containerInitialized_;
};

}  // namespace Talvane::Privacy

#pragma once
// The advertising-identifier status from the engine's platform query: Granted while the platform
// allows ad tracking, Denied when it limits it or cannot answer. The answer is cached in the
// stored settings under the kind's key, so the last known status is there at once at the next
// launch; every construction asks the platform again and announces a change.
//
// The platform query is given QueryTimeoutSeconds of real time. When it has not answered by then
// the wait ends (the status stays as cached, or Unknown); an answer that comes later is still
// taken and announced.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "foundation/tasks/TaskCompletionSource.h"
#include "privacy/IAdvertisingIdentifierStatusData.h"

namespace Talvane::Privacy {

class EngineAdvertisingIdentifierStatusData final : public IAdvertisingIdentifierStatusData {
public:
    static constexpr const char* FullName = "Talvane.Privacy.EngineAdvertisingIdentifierStatusData";
    static constexpr float QueryTimeoutSeconds = 5.0f;

    EngineAdvertisingIdentifierStatusData();
    ~EngineAdvertisingIdentifierStatusData() override;

    Engine::Event<ConsentStatus>& ConsentStatusChanged() override { return consentStatusChanged_; }
    Tasks::Task<void> WaitForInitialization() override;
    // The cached status; when nothing is cached, starts a query and answers Unknown.
    ConsentStatus GetConsentStatus() override;
    // The platform decides: this only warns.
    void SetConsentStatus(ConsentStatus consentStatus) override;

    // Starts a platform query unless one is running.
    void RequestAdvertisingIdentifier();

    std::string ConsentStatusPrefKey() const;
    bool IsConsentStatusCached() const;
    ConsentStatus CachedConsentStatus() const;
    void SetCachedConsentStatus(ConsentStatus status);

private:
    void OnAdvertisingIdentifier(uint64_t query, bool trackingEnabled);
    void Announce(ConsentStatus status);

    std::optional<Tasks::TaskCompletionSource<bool>> askingForAdvertisingIdentifier;
    bool receivedCallback = false;
    Engine::Event<ConsentStatus> consentStatusChanged_;
    uint64_t query_ = 0;
    // Callbacks and timers that outlive this object see it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Talvane::Privacy

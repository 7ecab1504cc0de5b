/*
 * Asks the platform whether ad tracking is allowed and keeps the answer in the stored settings.
 * Construction starts the first query; later ones start when a status is read with nothing cached,
 * or on request, and one still pending is not doubled. Each query has a number that its answer and
 * its timeout carry, so those of a superseded query are ignored. Answers are handled on the main
 * thread, stored and announced only when they differ from the cache, and then end the wait.
 */
#include "privacy/EngineAdvertisingIdentifierStatusData.h"

#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/io/Application.h"
#include "engine/io/Settings.h"
#include "foundation/logger/Log.h"
#include "foundation/tasks/Delay.h"
#include "privacy/ConsentStatusDataUtility.h"
#include "privacy/StoredSettingsConsentStatusData.h"

namespace Talvane::Privacy {
namespace {
static const AdvertisingIdentifierStatusDataRegistrar<EngineAdvertisingIdentifierStatusData>
    registrar{EngineAdvertisingIdentifierStatusData::FullName};

// A failed query is no reason to hold up whoever waits for the status.
Tasks::Task<void> WaitIgnoringFaults(Tasks::Task<bool> query) {
    try {
        co_await query;
    } catch (const std::exception&) {
    }
}
}  // namespace

EngineAdvertisingIdentifierStatusData::EngineAdvertisingIdentifierStatusData() {
    RequestAdvertisingIdentifier();
}

EngineAdvertisingIdentifierStatusData::~EngineAdvertisingIdentifierStatusData() {
    *alive_ = false;
    // Whoever waits hears that the query ended with this object.
    if (askingForAdvertisingIdentifier) askingForAdvertisingIdentifier->TrySetResult(false);
}

std::string EngineAdvertisingIdentifierStatusData::ConsentStatusPrefKey() const {
    return ConsentStatusDataUtility::GetConsentStatusKey(ConsentType::AdvertisingIdentifier);
}

bool EngineAdvertisingIdentifierStatusData::IsConsentStatusCached() const {
    return Engine::Settings::HasKey(ConsentStatusPrefKey());
}

ConsentStatus EngineAdvertisingIdentifierStatusData::CachedConsentStatus() const {
    return StoredSettingsConsentStatusData::ReadStatus(ConsentStatusPrefKey());
}

// Stores and logs without announcing; both callers follow it with Announce.
void EngineAdvertisingIdentifierStatusData::SetCachedConsentStatus(ConsentStatus status) {
    Engine::Settings::SetInt(ConsentStatusPrefKey(), static_cast<int>(status));
    Engine::EventLog::Write(
        "consent_stored",
        {{"kind", ToString(ConsentType::AdvertisingIdentifier)}, {"status", ToString(status)}});
}

void EngineAdvertisingIdentifierStatusData::RequestAdvertisingIdentifier() {
    // GetConsentStatus comes here on every read while nothing is cached, so a pending query must
    // not be started again. Once it has completed, by answer or timeout, a new one may begin.
    if (askingForAdvertisingIdentifier && !askingForAdvertisingIdentifier->IsCompleted()) return;
    askingForAdvertisingIdentifier.emplace();
    receivedCallback = false;
    uint64_t query = ++query_;
    // A weak pointer, so that a pending callback or timer does not prolong the flag's life; lock()
    // fails once this object is destroyed.
    std::weak_ptr<bool> alive = alive_;
    bool supported = Engine::Application::RequestAdvertisingIdentifierAsync(
        [this, alive, query](const std::string&, bool trackingEnabled, const std::string&) {
            // The platform may answer from its own thread; the status lives on the main one.
            auto handle = [this, alive, query, trackingEnabled] {
                // Checked when the handler runs, not when the platform calls, because the object
                // may be destroyed while the handler is queued.
                if (alive.lock()) OnAdvertisingIdentifier(query, trackingEnabled);
            };
            if (Engine::MainThreadQueue::IsMainThread()) {
                handle();
            } else {
                Engine::MainThreadQueue::Post(handle);
            }
        });
    if (!supported) {
        // A cached Granted is replaced by Denied and announced; a cached Denied is left alone, so
        // repeated launches announce nothing.
        if (!IsConsentStatusCached() || CachedConsentStatus() != ConsentStatus::Denied) {
            SetCachedConsentStatus(ConsentStatus::Denied);
            Announce(ConsentStatus::Denied);
        }
        askingForAdvertisingIdentifier->TrySetResult(false);
        return;
    }
    Tasks::Delay(QueryTimeoutSeconds).ContinueWith([this, alive, query](const Tasks::Task<void>&) {
        // The timeout matters only to the query it was set for. If query 1 was answered and query
        // 2 has begun, 1 != 2 and the timer does nothing.
        if (!alive.lock() || query != query_ || askingForAdvertisingIdentifier->IsCompleted())
            return;
        Log::WarningFormat(
            "The platform did not answer the advertising identifier query within {0} s. The "
            "status stays {1} until it answers.",
            QueryTimeoutSeconds, ToString(GetConsentStatus()));
        // Ends the wait but leaves receivedCallback false and query_ unchanged, which is what lets
        // a late answer through in OnAdvertisingIdentifier.
        askingForAdvertisingIdentifier->TrySetResult(false);
    });
}

void EngineAdvertisingIdentifierStatusData::OnAdvertisingIdentifier(uint64_t query,
                                                                    bool trackingEnabled) {
    // Drops a second answer to the same query, and an answer to an older one: when query 1 times
    // out and a read starts query 2, a late answer to 1 is ignored.
    if (query != query_ || receivedCallback) return;
    receivedCallback = true;
    ConsentStatus status = trackingEnabled ? ConsentStatus::Granted : ConsentStatus::Denied;
    if (!IsConsentStatusCached() || CachedConsentStatus() != status) {
        SetCachedConsentStatus(status);
        Announce(status);
    }
    // After a timeout the source is already completed with false, so this changes nothing for
    // those who waited; the status has still been stored and announced above.
    askingForAdvertisingIdentifier->TrySetResult(true);
}

void EngineAdvertisingIdentifierStatusData::Announce(ConsentStatus status) {
    // A moment later: the platform's call (or this object's construction) has returned before
    // anyone reacts, and whoever subscribes right after construction still hears it.
    std::weak_ptr<bool> alive = alive_;
    Tasks::Delay(0.001f).ContinueWith([this, alive, status](const Tasks::Task<void>&) {
        if (alive.lock()) consentStatusChanged_.Invoke(status);
    });
}

Tasks::Task<void> EngineAdvertisingIdentifierStatusData::WaitForInitialization() {
    // The constructor's query has filled the optional, so it can be read without a check. The wait
    // is for the latest query, and is over at once if that has completed.
    return WaitIgnoringFaults(askingForAdvertisingIdentifier->GetTask());
}

ConsentStatus EngineAdvertisingIdentifierStatusData::GetConsentStatus() {
    if (IsConsentStatusCached()) return CachedConsentStatus();
    // This call answers Unknown even if the request settles at once, as on an unsupported
    // platform; the stored Denied is seen by the next read and reaches subscribers through
    // Announce.
    RequestAdvertisingIdentifier();
    return ConsentStatus::Unknown;
}

void EngineAdvertisingIdentifierStatusData::SetConsentStatus(ConsentStatus) {
    Log::Warning(
        "You can't set advertising identifier consent status. This action will have no "
        "effect!");
}

}  // namespace Talvane::Privacy

/*
 * Wraps the callback-based start and tear-down of a subclass in plain calls that end in events.
 * Each public call raises its "Will" event, passes the subclass a callback, and lets that callback
 * set isInitialized_ and raise the outcome, during the call or later.
 */
#include "foundation/core/AsyncCoreService.h"

#include <memory>

#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane {

void AsyncCoreService::Initialize() {
    if (isInitialized_) {
        Log::WarningFormat("Cannot initialize service of type '{0}'. It's already initialized.",
                           Reflection::FullName(typeid(*this)));
        return;
    }
    WillInitialize.Invoke();
    // A service that reports twice is only heard once.
    auto reported = std::make_shared<bool>(false);
    Initialize([this, reported, alive = std::weak_ptr<bool>(alive_)](bool success) {
        // The liveness test comes first, so no member is touched once the service is destroyed.
        if (!alive.lock() || std::exchange(*reported, true)) return;
        // Set before the event, so a handler that asks IsInitialized() sees the result.
        isInitialized_ = success;
        if (success) {
            InitializationSucceeded.Invoke();
        } else {
            InitializationFailed.Invoke();
        }
    });
}

void AsyncCoreService::Deinitialize() {
    if (!isInitialized_) {
        Log::WarningFormat("Cannot deinitialize service of type '{0}'. It is not initialized.",
                           Reflection::FullName(typeid(*this)));
        isInitialized_ = false;
        // Raised here too, so a listener gets its answer when there was nothing to tear down.
        Deinitialized.Invoke();
        return;
    }
    WillDeinitialize.Invoke();
    auto reported = std::make_shared<bool>(false);
    Deinitialize([this, reported, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.lock() || std::exchange(*reported, true)) return;
        isInitialized_ = false;
        Deinitialized.Invoke();
    });
}

}  // namespace Talvane

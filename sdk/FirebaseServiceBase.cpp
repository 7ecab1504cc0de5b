/*
 * Runs a service's start and stop around the subclass's own steps, raising events before and after
 * and guarding against a second start.
 */
#include "sdk/FirebaseServiceBase.h"

#include "foundation/logger/Log.h"

namespace Tessaro::HyperCasual {

void FirebaseServiceBase::LogCall(const char* operation) const {
    Talvane::Log::InfoFormat("{0}::{1}", className_, operation);
}

void FirebaseServiceBase::Initialize() {
    LogCall("Initialize");
    if (isInitialized_) {
        Talvane::Log::WarningFormat(
            "Cannot initialize service of type '{0}'. It's already initialized.", className_);
        return;
    }
    WillInitialize.Invoke();
    // The flag is still false during this step and turns true before InitializationSucceeded.
    InitializeOwn();
    isInitialized_ = true;
    InitializationSucceeded.Invoke();
}

void FirebaseServiceBase::Deinitialize() {
    LogCall("Deinitialize");
    if (isInitialized_) {
        WillDeinitialize.Invoke();
        DeinitializeOwn();
    } else {
        Talvane::Log::WarningFormat(
            "Cannot deinitialize service of type '{0}'. It is not initialized.", className_);
    }
    isInitialized_ = false;
    // Raised even when the service was not running.
    Deinitialized.Invoke();
}

}  // namespace Tessaro::HyperCasual

/*
 * Guards the subclass hooks with one flag, so a repeated Initialize or Deinitialize logs a warning
 * and never reaches the hook.
 */
#include "foundation/core/CoreService.h"

#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane {

void CoreService::Initialize() {
    if (isInitialized_) {
        Log::WarningFormat("Cannot initialize service of type '{0}'. It's already initialized.",
                           Reflection::FullName(typeid(*this)));
        return;
    }
    InitializeService();
    // Set only after the hook returns, so a hook that throws leaves the service uninitialized.
    isInitialized_ = true;
}

void CoreService::Deinitialize() {
    if (!isInitialized_) {
        Log::WarningFormat("Cannot deinitialize service of type '{0}'. It is not initialized.",
                           Reflection::FullName(typeid(*this)));
        return;
    }
    DeinitializeService();
    isInitialized_ = false;
}

}  // namespace Talvane

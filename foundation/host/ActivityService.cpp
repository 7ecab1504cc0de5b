/*
 * Combines the host's pause and focus events into one active state and announces its changes.
 * InitializeService subscribes, each event goes through Set, and DeinitializeService ends the
 * subscriptions.
 */
#include "foundation/host/ActivityService.h"

#include "foundation/core/Core.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/host/IEngineLoopHostService.h"

namespace Talvane {

TALVANE_SERVICE_INTERFACE(IActivityService, IActivityService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/activityModuleType",
                          .defaultType = ActivityService::FullName, .coreSlot = "Activity");
static const Initialization::ServiceRegistrar<ActivityService, IActivityService> registrar{
    ActivityService::FullName, {.requiredServices = {IEngineLoopHostService::FullName}}};

void ActivityService::InitializeService() {
    IEngineLoopHostService* host = ::Core::GetService<IEngineLoopHostService>();
    if (!host) return;  // required: the registry does not get here without it
    // The handler captures this, so the connection is kept in a member and must be cut before the
    // service goes away.
    pause_ = host->ApplicationPaused().Add([this](bool paused) { Set(paused_, paused); });
    focus_ = host->ApplicationFocused().Add([this](bool focused) { Set(focused_, focused); });
}

void ActivityService::DeinitializeService() {
    pause_.Disconnect();
    focus_.Disconnect();
}

void ActivityService::Set(bool& flag, bool value) {
    // Compares the combined state, not the flag: losing focus raises false, and a pause that
    // follows raises nothing because the state is already inactive.
    bool before = IsActive();
    flag = value;
    if (IsActive() != before) changed_.Invoke(IsActive());
}

}  // namespace Talvane

/*
 * Registers the pointer service with the engine-loop host as a requirement, then reads mouse
 * button 0 each time the host's update event fires and raises the matching event with the current
 * mouse position.
 */
#include "foundation/host/InputService.h"

#include "engine/input/Input.h"
#include "foundation/core/Core.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/host/IEngineLoopHostService.h"

namespace Talvane::Input {

TALVANE_SERVICE_INTERFACE(IInputService, IInputService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/inputServiceType",
                          .defaultType = InputService::FullName, .coreSlot = "Input");
static const Initialization::ServiceRegistrar<InputService, IInputService> registrar{
    InputService::FullName, {.requiredServices = {IEngineLoopHostService::FullName}}};

void InputService::InitializeService() {
    IEngineLoopHostService* host = ::Core::GetService<IEngineLoopHostService>();
    // Without a host nothing is subscribed, so neither pointer event is raised.
    if (host) update_ = host->Updated().Add([this] { Poll(); });
}

void InputService::Poll() {
    // A press or release polled while blocked is not kept for later, so a listener may receive an
    // up without its down.
    if (IsBlocked()) return;
    if (Engine::Input::GetMouseButtonDown(0)) down_.Invoke(Engine::Input::mousePosition());
    if (Engine::Input::GetMouseButtonUp(0)) up_.Invoke(Engine::Input::mousePosition());
}

}  // namespace Talvane::Input

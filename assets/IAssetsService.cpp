/*
 * Describes the assets service to the service registry: its configuration key, its default
 * implementation, and that core initialization fails if the service cannot initialize.
 */
#include "assets/IAssetsService.h"

#include "foundation/core/ServiceRegistry.h"

namespace Talvane::Assets {

TALVANE_SERVICE_INTERFACE(IAssetsService, IAssetsService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/assetsServiceType",
                          .defaultType = "Talvane.Assets.AssetsService",
                          .failCoreInitializationOnServiceInitializationFail = true,
                          .coreSlot = "Assets");

}  // namespace Talvane::Assets

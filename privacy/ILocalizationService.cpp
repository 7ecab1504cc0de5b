/*
 * Registers ILocalizationService in the service registry under its full name, with the
 * configuration key and core slot that belong to it.
 */
#include "privacy/ILocalizationService.h"

#include "foundation/core/ServiceRegistry.h"

namespace Talvane::Localization {

TALVANE_SERVICE_INTERFACE(ILocalizationService, ILocalizationService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/localizationServiceType",
                          .coreSlot = "Localization");

}  // namespace Talvane::Localization

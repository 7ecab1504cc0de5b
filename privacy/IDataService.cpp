/*
 * Registers IDataService in the service registry, tying its full name to a configuration key and
 * core slot.
 */
#include "privacy/IDataService.h"

#include "foundation/core/ServiceRegistry.h"

namespace Talvane::Data {

TALVANE_SERVICE_INTERFACE(IDataService, IDataService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/dataServiceType",
                          .coreSlot = "Data");

}  // namespace Talvane::Data

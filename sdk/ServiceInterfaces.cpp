// The registry learns the service layer's interfaces here (they name no configurable class).
#include "foundation/core/ServiceRegistry.h"
#include "sdk/IFirebaseCrashlyticsService.h"
#include "sdk/IFirebaseInAppMessagingService.h"
#include "sdk/IFirebaseMessagingService.h"

namespace Tessaro::HyperCasual {

TALVANE_SERVICE_INTERFACE(IFirebaseCrashlyticsService, IFirebaseCrashlyticsService::FullName,
                          .identifying = true);
TALVANE_SERVICE_INTERFACE(IFirebaseInAppMessagingService, IFirebaseInAppMessagingService::FullName,
                          .identifying = true);
TALVANE_SERVICE_INTERFACE(IFirebaseMessagingService, IFirebaseMessagingService::FullName,
                          .identifying = true);

}  // namespace Tessaro::HyperCasual

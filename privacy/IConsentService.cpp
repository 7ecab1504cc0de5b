#include "privacy/IConsentService.h"

#include "foundation/core/ServiceRegistry.h"

namespace Talvane::Privacy {

// Services are known by this interface; it names no configurable class.
TALVANE_SERVICE_INTERFACE(IConsentService, IConsentService::FullName, .identifying = true);

}  // namespace Talvane::Privacy

#pragma once
// The in-app messaging service of the framework's registry, as far as the facade uses it.

#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class IFirebaseInAppMessagingService : public virtual Talvane::ICoreServiceBase {
public:
    static constexpr const char* FullName = "Tessaro.HyperCasual.IFirebaseInAppMessagingService";
    virtual void SetAutomaticDataCollectionEnabled(bool enabled) = 0;
};

}  // namespace Tessaro::HyperCasual

#pragma once
// The crash-reporting service of the framework's registry, as far as the facade uses it.

#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class IFirebaseCrashlyticsService : public virtual Talvane::ICoreServiceBase {
public:
    static constexpr const char* FullName = "Tessaro.HyperCasual.IFirebaseCrashlyticsService";
    virtual void SetCrashlyticsCollectionEnabled(bool enabled) = 0;
};

}  // namespace Tessaro::HyperCasual

#pragma once
// The push-messaging service of the framework's registry; the facade only hands it out.

#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class IFirebaseMessagingService : public virtual Talvane::ICoreServiceBase {
public:
    static constexpr const char* FullName = "Tessaro.HyperCasual.IFirebaseMessagingService";
};

}  // namespace Tessaro::HyperCasual

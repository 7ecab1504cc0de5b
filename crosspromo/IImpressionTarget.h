#pragma once
// Handles an impression of an own advert; same contract as IClickTarget.

#include <cstdint>

#include "crosspromo/AdUnit.h"
#include "crosspromo/DisplayedAdInfo.h"
#include "foundation/tasks/Task.h"

namespace Talvane::CrossPromo {

class IImpressionTarget {
public:
    virtual ~IImpressionTarget() = default;
    virtual int32_t Priority() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual Tasks::Task<bool> ExecuteImpression(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

}  // namespace Talvane::CrossPromo

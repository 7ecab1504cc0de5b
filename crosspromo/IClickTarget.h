#pragma once
// Handles a click on an own advert; targets are asked by priority, highest first, until one
// answers true.

#include <cstdint>

#include "crosspromo/AdUnit.h"
#include "crosspromo/DisplayedAdInfo.h"
#include "foundation/tasks/Task.h"

namespace Talvane::CrossPromo {

class IClickTarget {
public:
    virtual ~IClickTarget() = default;
    virtual int32_t Priority() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual Tasks::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) = 0;
};

}  // namespace Talvane::CrossPromo

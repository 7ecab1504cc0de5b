#pragma once
// Decides whether an advert may be fetched and shown at all.

#include "crosspromo/AdFilterArgs.h"

namespace Talvane::CrossPromo {

class IAdFilter {
public:
    virtual ~IAdFilter() = default;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    virtual bool CanShowAd(const AdFilterArgs& args) = 0;
};

}  // namespace Talvane::CrossPromo

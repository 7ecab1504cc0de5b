#pragma once
// A unit's controller: its adverts per placement, what is ready, and the advert objects.

#include <memory>
#include <string>
#include <vector>

#include "crosspromo/WaterfallEntry.h"

namespace Talvane::CrossPromo {

class IAd;

class IAdUnitController {
public:
    virtual ~IAdUnitController() = default;
    // False until the first waterfall data arrived.
    virtual bool IsAvailable() const = 0;
    virtual void Initialize() = 0;
    virtual void Deinitialize() = 0;
    // A new advert object for the placement's next ready advert, or null.
    virtual std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) = 0;
    // Replaces the unit's queues and starts fetching creatives.
    virtual void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) = 0;
    virtual bool IsAdAvailableForPlacement(const std::string& placement) = 0;
    // Moves the placement on to its next advert (after an impression).
    virtual void AdvanceQueue(const std::string& placement) = 0;
};

}  // namespace Talvane::CrossPromo

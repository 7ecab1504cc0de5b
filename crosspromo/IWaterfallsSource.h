#pragma once
// Where waterfalls come from. A source hands a unit its adverts by calling
// getAdController(unit)->SetWaterfallsData(entries) on the main thread, as often as it has new
// data; each call replaces the unit's data.

#include <functional>

#include "crosspromo/AdUnit.h"

namespace Talvane::CrossPromo {

class IAdUnitController;

class IWaterfallsSource {
public:
    using ControllerLookup = std::function<IAdUnitController*(AdUnit)>;
    virtual ~IWaterfallsSource() = default;
    virtual void Initialize(ControllerLookup getAdController) = 0;
    virtual void Deinitialize() = 0;
};

}  // namespace Talvane::CrossPromo

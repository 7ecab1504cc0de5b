#pragma once
// The source the shipped configuration names: it delivers no waterfalls, so every unit stays
// without adverts and every request answers null.

#include "crosspromo/IWaterfallsSource.h"

namespace Talvane::CrossPromo {

class EmptyWaterfallsSource final : public IWaterfallsSource {
public:
    static constexpr const char* FullName = "Talvane.CrossPromo.EmptyWaterfallsSource";
    void Initialize(ControllerLookup) override {}
    void Deinitialize() override {}
};

}  // namespace Talvane::CrossPromo

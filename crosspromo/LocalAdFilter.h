#pragma once
// Hides adverts for apps already installed: an app is installed when the platform's package
// manager, reached through the current activity, gives a launch intent for its package name.
// Any failure of the question counts as not installed.

#include "crosspromo/IAdFilter.h"

namespace Talvane::CrossPromo {

class LocalAdFilter final : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs& args) override;
};

}  // namespace Talvane::CrossPromo

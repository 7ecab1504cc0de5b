#pragma once
// The receiver of the banner web view's reports, the object "core_CrossPromo_banners":
// OnBannerShown, OnBannerFailedToShow, OnBannerClicked, OnBannerOverriden and OnBannerUnloaded,
// each with the banner's identifier.

#include "engine/core/Behaviour.h"

namespace Talvane::CrossPromo {

class BannerController;

class BannerCommunication final : public Engine::Behaviour {
public:
    static constexpr const char* ObjectName = "core_CrossPromo_banners";
    BannerCommunication();
    void SetController(BannerController* controller) { controller_ = controller; }

private:
    BannerController* controller_ = nullptr;
};

}  // namespace Talvane::CrossPromo

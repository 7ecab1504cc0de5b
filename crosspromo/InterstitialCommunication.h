#pragma once
// The receiver of the interstitial web view's reports, the object
// "core_CrossPromo_Interstitials": OnAdShown, OnAdFailedToShow, OnAdClicked and OnAdHidden, each
// with the advert's identifier.

#include "engine/core/Behaviour.h"

namespace Talvane::CrossPromo {

class InterstitialController;

class InterstitialCommunication final : public Engine::Behaviour {
public:
    static constexpr const char* ObjectName = "core_CrossPromo_Interstitials";
    InterstitialCommunication();
    void SetController(InterstitialController* controller) { controller_ = controller; }

private:
    InterstitialController* controller_ = nullptr;
};

}  // namespace Talvane::CrossPromo

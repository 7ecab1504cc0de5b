#pragma once
// Receives the alternative store's advert plug-in's notices (engine messages to the proxy
// object the plug-in names) and hands each to the service. Also the object the service's
// waiting routines run on.

#include <string>

#include "engine/core/Behaviour.h"

namespace Tessaro::HyperCasual {

class HuaweiAdsService;

class HuaweiAdsComponent final : public Engine::Behaviour {
public:
    // The service that gets the notices; cleared when the component goes away.
    HuaweiAdsService* Service = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // One per notice of the plug-in; `message` is not used.
    void Notice(const std::string& name);
};

}  // namespace Tessaro::HyperCasual

#pragma once
// The main mediation SDK's start configuration: the advert unit, the log level
// ("MP_LOG_LEVEL": "Info", "Debug", anything else none) and the mediated networks whose
// credentials are all present among the parameters.

#include <string>
#include <utility>
#include <vector>

#include "platform/ads/MediationSdk.h"

namespace Tessaro::HyperCasual {

class MoPubConfigurator {
public:
    using SdkConfiguration = Platform::Ads::MediationSdk::SdkConfiguration;
    using MediatedNetwork = Platform::Ads::MediationSdk::MediatedNetwork;

    static SdkConfiguration GetConfiguration(const std::string& moPubId);
    static std::vector<MediatedNetwork> GetMediatedNetworks();
    // Adds the network when every parameter (setting name, parameter name) reads non-empty.
    static void AddProividerIfPossible(
        std::vector<MediatedNetwork>& mediatedNetworks, const std::string& configurationClass,
        const std::vector<std::pair<std::string, std::string>>& keys);
};

}  // namespace Tessaro::HyperCasual

#pragma once
// The attribution SDK as far as the advert start-up uses it: additional data handed over with
// every report ({"mediation": tag}) and the advert-revenue module started per mediation. It
// remembers what it was told; nothing leaves the machine.

#include <map>
#include <string>
#include <vector>

namespace Platform {

class AttributionSdk {
public:
    static void SetAdditionalData(const std::map<std::string, std::string>& data);
    static void StartAdRevenue(const std::string& mediation);

    static std::map<std::string, std::string> additionalData();
    static std::vector<std::string> adRevenueSources();
    static void ResetForTesting();
};

}  // namespace Platform

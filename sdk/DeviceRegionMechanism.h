#pragma once
// The device's country as a two-letter code, from the device utility's three-letter one.

#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace Tessaro::HyperCasual {

class DeviceRegionMechanism final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "DeviceRegionMechanism";
    std::string GetDeviceLocalization();
    // Upper-cased and looked up in the table of 126 codes; anything else is "US".
    static std::string ConvertISO3ToISO2(std::string_view iso3);
};

}  // namespace Tessaro::HyperCasual

#pragma once
// Whether a social-network application is installed, through the platform's package manager.

#include <string>

#include "engine/core/Behaviour.h"

namespace Tessaro::HyperCasual {

class WhitelistMechanism final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "WhitelistMechanism";
    static WhitelistMechanism* instance();
    void Initialize();
    // One of the social network's four applications, tested in a fixed order.
    bool IsFbInstalled();
    // The package has a launch intent; any failure of the platform call answers false.
    static bool HasApp(const std::string& productName);
};

}  // namespace Tessaro::HyperCasual

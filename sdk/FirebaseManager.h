#pragma once
// Receives the analytics app-instance id from the native side, which delivers it by name to
// the object "FirebaseManager" ("AppInstanceIdReceived").

#include <string>

#include "engine/core/Behaviour.h"

namespace Tessaro::HyperCasual {

class FirebaseManager final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "FirebaseManager";
    // Empty until the native side delivered it.
    static const std::string& AppInstanceId();
    void AppInstanceIdReceived(const std::string& value);
    void Awake() override;
    static void ResetForTesting();
};

}  // namespace Tessaro::HyperCasual

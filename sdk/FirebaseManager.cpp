/*
 * Keeps the analytics app-instance id that native code delivers as an engine message, in a
 * file-wide string that FirebaseBinding reads.
 */
#include "sdk/FirebaseManager.h"

#include "engine/core/TypeRegistry.h"

namespace Tessaro::HyperCasual {
namespace {
// Outside the component, so the static getter needs no instance.
std::string appInstanceId;
}

BILLOW_COMPONENT(FirebaseManager);

const std::string& FirebaseManager::AppInstanceId() {
    return appInstanceId;
}

void FirebaseManager::AppInstanceIdReceived(const std::string& value) {
    appInstanceId = value;
}

void FirebaseManager::Awake() {
    RegisterMessage("AppInstanceIdReceived",
                    [this](const std::string& v) { AppInstanceIdReceived(v); });
}

void FirebaseManager::ResetForTesting() {
    appInstanceId.clear();
}

}  // namespace Tessaro::HyperCasual

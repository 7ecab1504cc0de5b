/*
 * Asks Android's package manager, through the native bridge, whether an application can be
 * launched; answers are not cached, so each query goes to the platform again.
 */
#include "sdk/WhitelistMechanism.h"

#include "engine/core/TypeRegistry.h"
#include "platform/NativeBridge.h"
#include "platform/NativeObject.h"

namespace Tessaro::HyperCasual {
namespace {
Engine::Ref<WhitelistMechanism> gInstance;
}

BILLOW_COMPONENT(WhitelistMechanism);

// Null until Initialize has run on a component.
WhitelistMechanism* WhitelistMechanism::instance() {
    return gInstance.Get();
}

void WhitelistMechanism::Initialize() {
    gInstance = this;
}

bool WhitelistMechanism::IsFbInstalled() {
    for (const char* package :
         {"com.facebook.orca", "com.facebook.mlite", "com.facebook.lite", "com.facebook.katana"})
        if (HasApp(package)) return true;
    return false;
}

bool WhitelistMechanism::HasApp(const std::string& productName) {
    Platform::NativeObjectPtr activity = Platform::NativeBridge::CurrentActivity();
    if (!activity) return false;
    // Android returns a null intent both for an absent package and for an installed one without a
    // launchable activity, so the latter counts as missing too.
    Platform::NativeResult intent =
        activity->Call("getPackageManager").Call("getLaunchIntentForPackage", productName);
    return intent.ok() && !intent.IsNull();
}

}  // namespace Tessaro::HyperCasual

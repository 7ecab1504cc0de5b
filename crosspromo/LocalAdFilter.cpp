/*
 * Asks in steps for the activity, its package manager and the launch intent, and lets the advert
 * through when a step yields nothing.
 */
#include "crosspromo/LocalAdFilter.h"

#include "platform/NativeBridge.h"
#include "platform/NativeObject.h"

namespace Talvane::CrossPromo {

bool LocalAdFilter::CanShowAd(const AdFilterArgs& args) {
    if (!args.bundleId || args.bundleId->empty()) return true;
    try {
        Platform::NativeObjectPtr activity = Platform::NativeBridge::CurrentActivity();
        if (!activity) return true;
        Platform::NativeResult manager = activity->Call("getPackageManager");
        Platform::NativeResult intent = manager.Call("getLaunchIntentForPackage", *args.bundleId);
        // A successful call is not enough: the advert is held back only if the value is an object.
        return !(intent.ok() && std::holds_alternative<Platform::NativeObjectPtr>(intent.value));
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace Talvane::CrossPromo

/*
 * Drives one banner through static calls to the platform's web-view class. Show passes the
 * identifier and creatives, Hide leaves the banner reusable, and Destroy ends it, with the
 * platform's later reports arriving through the controller.
 */
#include "crosspromo/Banner.h"

#include "foundation/logger/Log.h"
#include "platform/NativeClass.h"

namespace Talvane::CrossPromo {

Banner::Banner(std::weak_ptr<CrossPromoService> service, std::string identifier,
               std::string localHostAssetUrl, std::string localContentAssetUrl,
               DisplayedAdInfo info)
    : WebViewAd(AdUnit::Banner, std::move(service), std::move(identifier),
                std::move(localHostAssetUrl), std::move(localContentAssetUrl), std::move(info)) {}

void Banner::Show() {
    ShowOnPlatform(PlatformClass, "ShowBanner", "banner", [this](const std::string& content) {
        return Platform::NativeClass(PlatformClass)
            .CallStatic("ShowBanner", identifier(), localHostAssetUrl(), content)
            .ok();
    });
}

void Banner::Hide() {
    if (!IsUsable()) return;
    Log::Info("[CP] Hide banner");
    showing_ = false;
    Platform::NativeClass(PlatformClass).CallStatic("HideBanner");
    Record("hidden");
    Hidden.Invoke();
}

void Banner::Destroy() {
    // Read before MarkDestroyed changes the answer. UnloadBanner names no banner, so a repeated
    // Destroy, or one after MarkOverridden, must stop before that call or it could unload the
    // banner now in the strip.
    const bool wasDestroyed = isDestroyed();
    MarkDestroyed();
    showing_ = false;
    if (wasDestroyed) return;
    // A banner the platform never held gets no "unloaded" report to end its registration.
    if (!everShown_)
        ReleaseFromController();
    else
        Platform::NativeClass(PlatformClass).CallStatic("UnloadBanner");
}

}  // namespace Talvane::CrossPromo

/*
 * Starts a full-screen showing and ends it by one of three paths: the game's Hide, the platform's
 * report through OnHidden, or Destroy, which raises no event. The advert is marked destroyed
 * before Hidden is raised, so its handlers already meet a finished advert.
 */
#include "crosspromo/Interstitial.h"

#include "platform/NativeClass.h"

namespace Talvane::CrossPromo {

Interstitial::Interstitial(std::weak_ptr<CrossPromoService> service, std::string identifier,
                           std::string localHostAssetUrl, std::string localContentAssetUrl,
                           DisplayedAdInfo info)
    : WebViewAd(AdUnit::Interstitial, std::move(service), std::move(identifier),
                std::move(localHostAssetUrl), std::move(localContentAssetUrl), std::move(info)) {}

void Interstitial::Show() {
    ShowOnPlatform(
        PlatformClass, "ShowInterstitial", "interstitial", [this](const std::string& content) {
            return Platform::NativeClass(PlatformClass)
                .CallStatic("ShowInterstitial", identifier(), localHostAssetUrl(), content)
                .ok();
        });
}

void Interstitial::Hide() {
    if (!IsUsable()) return;
    MarkDestroyed();
    Record("hidden");
    Hidden.Invoke();
}

// While a showing runs the registration is kept, so the platform's later report still finds the
// advert by its identifier.
void Interstitial::Destroy() {
    MarkDestroyed();
    // Never shown: no platform report will come to end its registration.
    if (!showing_) ReleaseFromController();
}

void Interstitial::OnHidden() {
    // Cleared before Hidden is raised: a handler that calls Destroy then releases at once instead
    // of counting on another report.
    showing_ = false;
    MarkDestroyed();
    Record("hidden");
    Hidden.Invoke();
}

}  // namespace Talvane::CrossPromo

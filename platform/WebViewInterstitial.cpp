/*
 * Offers the bridge a static call that shows an interstitial on the shared overlay, creating the
 * overlay if needed.
 */
#include "platform/WebViewInterstitial.h"

#include "platform/NativeClassBuilder.h"
#include "platform/WebViewAdOverlay.h"

namespace Platform {

void WebViewInterstitial::ShowInterstitial(const std::string& id, const std::string& hostPath,
                                           const std::string& displayContent) {
    // No listener is passed because the overlay reports interstitials by message to a named
    // receiver.
    WebViewAdOverlay::Get()->ShowFullscreen(WebViewAdOverlay::Kind::Interstitial, id, hostPath,
                                            displayContent, nullptr);
}

namespace {
const bool registered =
    NativeClassBuilder<>(WebViewInterstitial::kClassName)
        .StaticMethod("ShowInterstitial", &WebViewInterstitial::ShowInterstitial)
        .Register();
}  // namespace

}  // namespace Platform

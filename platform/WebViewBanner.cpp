/*
 * Passes the bridge's static banner calls on to the shared overlay; registration happens during
 * static initialisation through the constant at the end.
 */
#include "platform/WebViewBanner.h"

#include "platform/NativeClassBuilder.h"
#include "platform/WebViewAdOverlay.h"

namespace Platform {

void WebViewBanner::ShowBanner(const std::string& id, const std::string& hostPath,
                               const std::string& displayContent) {
    WebViewAdOverlay::Get()->ShowBanner(id, hostPath, displayContent);
}

// Asks for the overlay without creating it, so hiding before any advert was shown does nothing.
// UnloadBanner does the same, while ShowBanner creates it.
void WebViewBanner::HideBanner() {
    if (auto* overlay = WebViewAdOverlay::Get(false)) overlay->HideBanner();
}

void WebViewBanner::UnloadBanner() {
    if (auto* overlay = WebViewAdOverlay::Get(false)) overlay->UnloadBanner();
}

namespace {
const bool registered = NativeClassBuilder<>(WebViewBanner::kClassName)
                            .StaticMethod("ShowBanner", &WebViewBanner::ShowBanner)
                            .StaticMethod("HideBanner", &WebViewBanner::HideBanner)
                            .StaticMethod("UnloadBanner", &WebViewBanner::UnloadBanner)
                            .Register();
}  // namespace

}  // namespace Platform

/*
 * Offers the bridge a static call that shows a rewarded advert on the shared overlay, creating the
 * overlay if needed.
 */
#include "platform/WebViewRewarded.h"

#include "platform/NativeClassBuilder.h"
#include "platform/WebViewAdOverlay.h"

namespace Platform {

void WebViewRewarded::ShowRewarded(const std::string& id, const std::string& hostPath,
                                   const std::string& displayContent, NativeObjectPtr listener) {
    // The overlay holds the listener until the advert ends; with a null one the advert still runs
    // but reports nothing.
    WebViewAdOverlay::Get()->ShowFullscreen(WebViewAdOverlay::Kind::Rewarded, id, hostPath,
                                            displayContent, std::move(listener));
}

namespace {
const bool registered = NativeClassBuilder<>(WebViewRewarded::kClassName)
                            .StaticMethod("ShowRewarded", &WebViewRewarded::ShowRewarded)
                            .Register();
}  // namespace

}  // namespace Platform

#pragma once
// An own banner, shown in a strip by the platform's banner web view. Hide takes it down for
// reuse; Destroy unloads it. It stays registered with its controller until the platform
// reports it unloaded.

#include "crosspromo/WebViewAd.h"

namespace Talvane::CrossPromo {

class Banner final : public WebViewAd {
public:
    static constexpr const char* PlatformClass = "com.tessaro.crosspromotion.WebViewBanner";

    Banner(std::weak_ptr<CrossPromoService> service, std::string identifier,
           std::string localHostAssetUrl, std::string localContentAssetUrl, DisplayedAdInfo info);

    void Show() override;
    void Hide() override;
    void Destroy() override;
    void OnBannerExecuted(bool success) { OnAdExecuted(success); }
    // Another banner took the strip without this one being destroyed.
    void MarkOverridden() {
        showing_ = false;
        MarkDestroyed();
    }
};

}  // namespace Talvane::CrossPromo

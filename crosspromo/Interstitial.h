#pragma once
// An own full-screen advert, shown by the platform's interstitial web view. Its showing ends
// when the platform reports it hidden (the controller raises Hidden then) or not shown.

#include "crosspromo/WebViewAd.h"

namespace Talvane::CrossPromo {

class Interstitial final : public WebViewAd {
public:
    static constexpr const char* PlatformClass = "com.tessaro.crosspromotion.WebViewInterstitial";

    Interstitial(std::weak_ptr<CrossPromoService> service, std::string identifier,
                 std::string localHostAssetUrl, std::string localContentAssetUrl,
                 DisplayedAdInfo info);

    void Show() override;
    // Raises Hidden and makes the advert unusable; the platform is not told.
    void Hide() override;
    void Destroy() override;
    // The platform closed it: Hidden, then unusable.
    void OnHidden();
};

}  // namespace Talvane::CrossPromo

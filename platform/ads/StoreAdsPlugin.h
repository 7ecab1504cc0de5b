#pragma once
// The alternative store's advert plug-in as a desktop simulator: the native class
// "com.tessaro.plugins.huawei.ads.HuaweiAds" on the bridge. The game drives it through plain
// method calls; the plug-in answers with notices sent by name to the engine object its static
// field ENGINE_GAME_OBJECT names, from its own thread (they reach the object on the main
// thread, as engine messages do).
//
// Its notices are those of the real plug-in, including its gaps: a rewarded video closed
// before its end sends only "OnVideoClosed" (no cancel notice), and after a failed show it
// loads nothing by itself.

#include <memory>
#include <string>

#include "platform/NativeObject.h"

namespace Platform::Ads {

class SimulatedNetwork;

class StoreAdsPlugin final : public NativeObject {
public:
    static constexpr const char* kClassName = "com.tessaro.plugins.huawei.ads.HuaweiAds";
    static constexpr const char* kNetworkName = "Huawei";
    static constexpr const char* kProxyObjectName = "HuaweiAdsProxy";

    StoreAdsPlugin();
    static std::shared_ptr<StoreAdsPlugin> Shared();

    void initialize(const std::string& interstitialId, const std::string& videoId,
                    const std::string& bannerId);
    void setTestMode(bool on);
    void setConsent(bool consent);
    void loadInterstitial();
    void showInterstitial();
    bool isInterstitialLoaded();
    bool isInterstitialLoading();
    void loadRewardedVideo();
    void showRewardedVideo();
    bool isRewardedVideoLoaded();
    bool isRewardedVideoShown();
    void loadBanner();
    void showBanner();
    void hideBanner();
    bool isBannerLoaded();

    // What the game gave the plug-in.
    static bool testMode();
    static bool consent();
    static std::string unitId(int index);  // 0 interstitial, 1 video, 2 banner
    static SimulatedNetwork* network();
    static void ResetState();
};

}  // namespace Platform::Ads

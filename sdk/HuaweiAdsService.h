#pragma once
// The advert adapter for the alternative store: drives that store's advert plug-in (the native
// class "com.tessaro.plugins.huawei.ads.HuaweiAds") through plain calls and receives its
// notices through HuaweiAdsComponent on the proxy object the plug-in names. A plain object:
// its waiting routines run on the proxy component.
//
// Where the plug-in's notices leave a request without an end, the service supplies one:
// - a rewarded video closed without reward, cancel or failure ends as cancelled after a short
//   wait (a reward that comes within it still counts), and every video request ends in exactly
//   one success, cancel or failure, also when a notice repeats or never comes;
// - after a failed show the next advert of that kind is loaded;
// - a banner that finishes loading is shown only while the game wants it;
// - a failed load is retried after 1, 2, 4 … seconds, at most kMaxLoadDelaySeconds, with one
//   waiting retry per unit.

#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "platform/NativeValue.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VideoOutcomes.h"

namespace Tessaro::HyperCasual {

class HuaweiAdsComponent;

class HuaweiAdsService final : public IAdsProvider {
public:
    static constexpr float STARTING_INTERSTITIAL_LOAD_DELAY = 0.5f;
    static constexpr float STARTING_VIDEO_LOAD_DELAY = 0.5f;
    static constexpr float kMaxLoadDelaySeconds = 60.0f;
    static constexpr float kCloseGraceSeconds = 1.0f;
    static constexpr float kFullscreenTimeoutSeconds = 90.0f;
    static constexpr const char* kNativeClass = "com.tessaro.plugins.huawei.ads.HuaweiAds";
    static constexpr const char* kNetwork = "Huawei";

    ~HuaweiAdsService() override;

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool consent) override;
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    bool IsVideoShowed() override;
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;
    bool IsBannerLoaded();

    // The plug-in's notices (from HuaweiAdsComponent, main thread).
    void OnInterstitialLoadSucceeded();
    void OnInterstitialLoadFailed();
    void OnInterstitialOpened();
    void OnInterstitialClicked();
    void OnInterstitialClosed();
    void OnInterstitialFailed();
    void OnVideoLoadSucceeded();
    void OnVideoLoadFailed();
    void OnVideoOpened();
    void OnVideoClicked();
    void OnVideoClosed();
    void OnVideoFinished();
    void OnVideoCancelled();
    void OnVideoRewarded();
    void OnVideoFailed();
    void OnBannerLoadSucceeded();
    void OnBannerLoadFailed();
    void OnBannerOpened();
    void OnBannerClicked();
    void OnBannerClosed();
    void OnBannerFailed();
    // Runs a notice by name; false for a name that is not one.
    bool Dispatch(const std::string& notice);

    // The component went away: notices are logged and go nowhere, routines stop.
    void ComponentGone(HuaweiAdsComponent* component);

    Platform::NativeObjectPtr javaObject;
    std::string proxyObjectName;
    bool hasConsent = false;
    std::string interstitialId, videoId, bannerId;
    bool shouldAutoloadInterstitials = false;
    bool shouldFallbackVideoToInterstitial = false;
    bool fallingBackVideoToInterstitial = false;
    float interstitialLoadDelay = STARTING_INTERSTITIAL_LOAD_DELAY;
    float videoLoadDelay = STARTING_VIDEO_LOAD_DELAY;
    bool bannerWanted = false;

private:
    Platform::NativeResult Call(const char* method, const Platform::NativeArgs& args = {});
    bool Ask(const char* method);
    void StartLoadingNextInterstitial();
    void StartLoadingNextVideo();
    void LoadVideo();
    void VideoFailedStep();
    void FinishVideo(uint64_t request, VideoOutcome outcome, const std::string& placement,
                     bool realVideo);
    Engine::RoutineHandle Start(Engine::Routine routine);

    Engine::Ref<HuaweiAdsComponent> component_;
    Engine::RoutineHandle interstitialWait_, videoWait_;
    VideoOutcomes videos_;
    uint64_t fallbackFor_ = 0;
    bool videoOnScreen_ = false;
    uint64_t interstitialShow_ = 0;
    bool interstitialOnScreen_ = false;
};

}  // namespace Tessaro::HyperCasual

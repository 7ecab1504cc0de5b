#pragma once
// The alternative advert network adapter: drives the second mediation SDK, which works with one
// application key and placement names and keeps rewarded videos loaded by itself. It follows
// the main adapter (MoPubProvider): the same substitute interstitial for a failed video, the
// same wait before deciding between reward and cancel, the same stored counters, and the same
// rules for callbacks from the SDK's thread, repeated or missing callbacks and rewards paid
// at most once per video.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VideoOutcomes.h"

namespace Tessaro::HyperCasual {

class AdImpressionTracker;

class IronSourceProvider final : public Engine::Behaviour, public IAdsProvider {
public:
    static constexpr const char* AdMediationName = "IronSource";
    static constexpr const char* kObjectName = "IronSourceProvider";
    static constexpr const char* kServiceLayerVersion = "1.24.3";
    static constexpr float kFullscreenTimeoutSeconds = 90.0f;
    static constexpr float kRewardGraceSeconds = 1.0f;

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    // Only stored; Initialize applies it.
    void SetConsent(bool hasConsent) override { consent = hasConsent; }
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    bool IsVideoShowed() override { return isVideoShowed; }
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    bool IsBannerShowed() const { return isBannerVisible && isBannerCached; }
    bool IsAdShowed() const { return isAdShow; }
    float GetVideoCancelPercent() const;
    void ChangeConsent(bool changeConsent);
    // The custom properties the SDK's user segment gets.
    std::vector<std::pair<std::string, std::string>> SegmentProperties() const;

    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool wasRewarded = false;
    bool isVideoShowed = false;
    bool isBannerVisible = false;
    bool isBannerCached = false;
    bool bannerShowed = false;
    bool isBannerCaching = false;
    bool consent = false;
    bool isAdShow = false;
    bool whileCachingInterstitial = false;
    bool useInterstitialAsVideo = false;
    bool showInterstitialOnVideoFail = false;
    std::string lastInterstitialPlacement;
    std::string lastRewardedPlacement;
    Engine::Ref<AdImpressionTracker> impressionTracker;

    // The SDK's callbacks, on the main thread.
    void OnImpressionSuccess(const std::string& adNetwork, const std::string& adUnit,
                             const std::string& instanceName, std::optional<double> revenue,
                             const nlohmann::json& allData);
    void OnSegmentReceived(const std::string& segment);
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdRewardedEvent(const std::string& placementName);
    void RewardedVideoAdClosedEvent();
    void VideoAvailabilityChangedEvent(bool available);
    void VideoStartEvent();
    void VideoEndEvent();
    void RewardedVideoAdShowFailedEvent(const std::string& error);
    void OnInterstitialAdReady();
    void OnInterstitialAdLoadFailed(const std::string& error);
    void OnInterstitialAdOpened();
    void OnInterstitialAdShowSucceeded();
    void OnInterstitialAdShowFailed(const std::string& error);
    void OnInterstitialAdClicked();
    void OnInterstitialAdClosed();
    void OnBannerAdLoaded();
    void OnBannerAdLoadFailed(const std::string& error);
    void OnBannerAdClicked();

private:
    class SdkListener;
    void SetSegment();
    void CheckRemoteConfig();
    void LoadInterstitial();
    void LoadBanner();
    void hideBanner();
    void WaitBeforeFailVideo(uint64_t show);
    void FinishVideo(uint64_t show, VideoOutcome outcome, const std::string& placement,
                     bool realVideo);
    void EndInterstitial(uint64_t show, bool failed);

    std::shared_ptr<SdkListener> listener_;
    Engine::ScopedConnection remoteConfigFetched_;
    VideoOutcomes videos_;
    uint64_t substituteFor_ = 0;
    uint64_t interstitialShow_ = 0;
    bool interstitialDisplayed_ = false;
};

}  // namespace Tessaro::HyperCasual

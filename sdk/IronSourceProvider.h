#pragma once
// The alternative advert network adapter: drives the second mediation SDK, which works with one
// application key and placement names and keeps rewarded videos loaded by itself. It follows
// the main adapter (MoPubProvider), with which it shares MediationProvider: the same substitute
// interstitial for a failed video, the same wait before deciding between reward and cancel, the
// same stored counters, and the same rules for callbacks from the SDK's thread, repeated or
// missing callbacks and rewards paid at most once per video.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/MediationProvider.h"

namespace Tessaro::HyperCasual {

class IronSourceProvider final : public MediationProvider {
public:
    IronSourceProvider() : MediationProvider(AdMediationName, kObjectName) {}

    static constexpr const char* AdMediationName = "IronSource";
    static constexpr const char* kObjectName = "IronSourceProvider";
    static constexpr const char* kServiceLayerVersion = "1.24.3";

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    // Only stored; Initialize applies it.
    void SetConsent(bool hasConsent) override { consent = hasConsent; }
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    bool IsBannerShowed() const { return isBannerVisible && isBannerCached; }
    float GetVideoCancelPercent() const;
    void ChangeConsent(bool changeConsent);
    // The custom properties the SDK's user segment gets.
    std::vector<std::pair<std::string, std::string>> SegmentProperties() const;

    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    bool isBannerVisible = false;
    bool isBannerCached = false;
    bool bannerShowed = false;
    bool isBannerCaching = false;
    bool consent = false;
    bool showInterstitialOnVideoFail = false;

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
    std::string InterstitialUnit() const override { return "interstitial"; }
    std::string RewardedUnit() const override { return "rewarded"; }
    bool CanShowInterstitial(const std::string& placement) override;
    void ShowInterstitialOnSdk(const std::string& placement) override;
    void LoadInterstitial() override;
    bool SubstituteForFailedVideo() override { return showInterstitialOnVideoFail; }
    void LoadBanner();
    void hideBanner();

    std::shared_ptr<SdkListener> listener_;
    Engine::ScopedConnection remoteConfigFetched_;
};

}  // namespace Tessaro::HyperCasual

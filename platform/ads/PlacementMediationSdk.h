#pragma once
// The second advert mediation SDK, as a desktop simulator. It works with one application key
// and placement names (any placement may be capped), keeps a rewarded video loaded by itself
// and reports when one is available, and calls back on its own thread.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Platform::Ads {

class SimulatedNetwork;

class PlacementMediationSdk {
public:
    static constexpr const char* kNetworkName = "IronSource";

    struct ImpressionData {
        std::string adNetwork;
        std::string adUnit;
        std::string instanceName;
        std::optional<double> revenue;
        nlohmann::json allData;
    };
    enum class BannerSize { Smart };
    enum class BannerPosition { Bottom };

    // Every callback runs on the SDK's thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnImpressionSuccess(const ImpressionData& data) {}
        virtual void OnSegmentReceived(const std::string& segment) {}
        virtual void OnRewardedVideoAdOpened() {}
        virtual void OnRewardedVideoAdRewarded(const std::string& placementName) {}
        virtual void OnRewardedVideoAdClosed() {}
        virtual void OnRewardedVideoAvailabilityChanged(bool available) {}
        virtual void OnRewardedVideoAdStarted() {}
        virtual void OnRewardedVideoAdEnded() {}
        virtual void OnRewardedVideoAdShowFailed(const std::string& error) {}
        virtual void OnInterstitialAdReady() {}
        virtual void OnInterstitialAdLoadFailed(const std::string& error) {}
        virtual void OnInterstitialAdOpened() {}
        virtual void OnInterstitialAdShowSucceeded() {}
        virtual void OnInterstitialAdShowFailed(const std::string& error) {}
        virtual void OnInterstitialAdClicked() {}
        virtual void OnInterstitialAdClosed() {}
        virtual void OnBannerAdLoaded() {}
        virtual void OnBannerAdLoadFailed(const std::string& error) {}
        virtual void OnBannerAdClicked() {}
        virtual void OnBannerAdScreenPresented() {}
        virtual void OnBannerAdScreenDismissed() {}
        virtual void OnBannerAdLeftApplication() {}
    };
    static void SetListener(std::shared_ptr<Listener> listener);

    static void Init(const std::string& appKey);
    static void SetConsent(bool consent);
    static void SetMetaData(const std::string& key, const std::string& value);
    static void SetSegment(const std::map<std::string, std::string>& customProperties);
    static void OnApplicationPause(bool paused);
    static void SetClientSideCallbacks(bool on);

    static void LoadInterstitial();
    static bool IsInterstitialReady();
    static bool IsInterstitialPlacementCapped(const std::string& placement);
    static void ShowInterstitial(const std::string& placement);

    static bool IsRewardedVideoAvailable();
    static bool IsRewardedVideoPlacementCapped(const std::string& placement);
    static void ShowRewardedVideo(const std::string& placement);

    static void LoadBanner(BannerSize size, BannerPosition position);
    static void DisplayBanner();
    static void HideBanner();
    static void DestroyBanner();

    // Tests and testers: caps a placement (its adverts then neither show nor count as ready).
    static void SetPlacementCapped(const std::string& placement, bool capped);
    // What was given to the SDK.
    static std::string appKey();
    static std::optional<bool> consent();
    static std::map<std::string, std::string> metaData();
    static std::map<std::string, std::string> segment();
    static SimulatedNetwork* network();
    static void ResetState();
};

}  // namespace Platform::Ads

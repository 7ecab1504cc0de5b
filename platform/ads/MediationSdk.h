#pragma once
// The advert mediation SDK the main advert adapter drives, as a desktop simulator: one static
// entry point with the calls and callbacks such an SDK offers. It works with advert unit ids
// (any non-empty id is a test unit), must be started before it loads anything, and calls back
// on its own thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform::Ads {

class SimulatedNetwork;

class MediationSdk {
public:
    static constexpr const char* kNetworkName = "MoPub";

    enum class LogLevel { Debug = 20, Info = 30, None = 70 };
    struct MediatedNetwork {
        std::string adapterConfigurationClassName;
        std::map<std::string, std::string> mediationSettings;
    };
    struct SdkConfiguration {
        std::string adUnitId;
        LogLevel logLevel = LogLevel::None;
        std::vector<MediatedNetwork> mediatedNetworks;
    };
    enum class BannerPosition { BottomCenter };
    struct ImpressionData {
        std::string networkName;
        std::string adUnitFormat;
        std::string adUnitName;
        std::string adUnitId;
        std::string currency;
        std::optional<double> publisherRevenue;
        nlohmann::json jsonRepresentation;
    };

    // Every callback runs on the SDK's thread.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnSdkInitialized(const std::string& adUnitId) {}
        virtual void OnImpressionTracked(const std::string& adUnitId, const ImpressionData& data) {}
        virtual void OnRewardedVideoLoaded(const std::string& adUnitId) {}
        virtual void OnRewardedVideoFailed(const std::string& adUnitId, const std::string& error) {}
        virtual void OnRewardedVideoShown(const std::string& adUnitId) {}
        virtual void OnRewardedVideoReceivedReward(const std::string& adUnitId,
                                                   const std::string& label, float amount) {}
        virtual void OnRewardedVideoClosed(const std::string& adUnitId) {}
        virtual void OnRewardedVideoExpired(const std::string& adUnitId) {}
        virtual void OnRewardedVideoFailedToPlay(const std::string& adUnitId,
                                                 const std::string& error) {}
        virtual void OnInterstitialLoaded(const std::string& adUnitId) {}
        virtual void OnInterstitialFailed(const std::string& adUnitId, const std::string& error) {}
        virtual void OnInterstitialShown(const std::string& adUnitId) {}
        virtual void OnInterstitialClicked(const std::string& adUnitId) {}
        virtual void OnInterstitialDismissed(const std::string& adUnitId) {}
        virtual void OnInterstitialExpired(const std::string& adUnitId) {}
        virtual void OnAdLoadedBanner(const std::string& adUnitId, float height) {}
        virtual void OnAdFailedBanner(const std::string& adUnitId, const std::string& error) {}
        virtual void OnAdClickedBanner(const std::string& adUnitId) {}
    };
    // One listener at a time; null removes it.
    static void SetListener(std::shared_ptr<Listener> listener);

    static bool IsSdkInitialized();
    static void InitializeSdk(const SdkConfiguration& configuration);
    static void LoadBannerPluginsForAdUnits(const std::vector<std::string>& adUnitIds);
    static void LoadInterstitialPluginsForAdUnits(const std::vector<std::string>& adUnitIds);
    static void LoadRewardedVideoPluginsForAdUnits(const std::vector<std::string>& adUnitIds);

    static void RequestRewardedVideo(const std::string& adUnitId, const std::string& keywords,
                                     double latitude, double longitude);
    static bool HasRewardedVideo(const std::string& adUnitId);
    static void ShowRewardedVideo(const std::string& adUnitId, const std::string& customData);

    static void RequestInterstitialAd(const std::string& adUnitId, const std::string& keywords,
                                      const std::string& userDataKeywords);
    static bool IsInterstitialReady(const std::string& adUnitId);
    static void ShowInterstitialAd(const std::string& adUnitId);

    static void RequestBanner(const std::string& adUnitId, BannerPosition position, float maxWidth,
                              float maxHeight, const std::string& keywords,
                              const std::string& userDataKeywords);
    static void ShowBanner(const std::string& adUnitId, bool shouldShow);
    static void DestroyBanner(const std::string& adUnitId);

    static void GrantConsent();
    static void RevokeConsent();
    static bool CanCollectPersonalInfo();

    // What was given to the SDK, for tests and logs.
    static std::optional<SdkConfiguration> configuration();
    static std::vector<std::string> pluginUnits();
    static SimulatedNetwork* network();
    // Forgets the listener, the configuration and the consent (the hub's reset).
    static void ResetState();
};

}  // namespace Platform::Ads

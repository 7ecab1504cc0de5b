#pragma once
// The main advert network adapter: drives the mediation SDK's rewarded video, interstitial
// and banner units and turns its callbacks into the adapter events.
//
// The SDK calls back on its own thread; every callback is handed to the main thread first
// (MainThreadHandoff) and acts there only while the adapter exists. Beyond what the SDK's
// callbacks promise, the adapter holds these rules:
// - every rewarded-video request ends in exactly one of success, cancel and failure, and
//   every interstitial shown in exactly one close or failure, also when the SDK repeats a
//   callback or never sends its close (after kFullscreenTimeoutSeconds of real time the
//   advert counts as closed; MediationProvider, which the second adapter shares);
// - a reward is paid at most once per video shown;
// - at most one load retry waits per unit, after 0, 2, 4 … seconds, never more than
//   kMaxRetryDelaySeconds.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Routine.h"
#include "sdk/MediationProvider.h"

namespace Tessaro::HyperCasual {

class MoPubProvider final : public MediationProvider {
public:
    MoPubProvider() : MediationProvider(AdMediationName, kObjectName) {}

    static constexpr const char* AdMediationName = "MoPub";
    static constexpr const char* kObjectName = "MoPubProvider";
    static constexpr float kMaxRetryDelaySeconds = 60.0f;

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool hasConsent) override { consent = hasConsent; }
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    // Applies the social network's data-processing option when true.
    void ChangeConsent(bool changeConsent);

    void OnDestroy() override;

    // State, as the mediation SDK's units go through it.
    bool isBannerCached = false;
    bool bannerShowed = false;
    bool isBannerCaching = false;
    bool consent = false;
    bool autoInterstitialCaching = false;
    bool whileVideoCaching = false;
    int videoFailCount = 0;
    int interstitialFailCoint = 0;
    std::string rewardedId, interstitialId, bannerId;

    // The SDK's callbacks, on the main thread.
    void OnSdkInitializedEvent();
    void OnImpressionTracked(const std::string& unit, const std::string& networkName,
                             const std::string& format, const std::string& unitName,
                             const std::string& currency, std::optional<double> revenue,
                             const nlohmann::json& record);
    void OnRewardedVideoLoaded(const std::string& unit);
    void OnRewardedVideoFailed(const std::string& unit, const std::string& error);
    void OnRewardedVideoShown(const std::string& unit);
    void OnRewardedVideoReceivedReward(const std::string& unit);
    void OnRewardedVideoClosed(const std::string& unit);
    void OnRewardedVideoExpired(const std::string& unit);
    void OnRewardedVideoFailedToPlay(const std::string& unit, const std::string& error);
    void OnInterstitialLoaded(const std::string& unit);
    void OnInterstitialFailed(const std::string& unit, const std::string& error);
    void OnInterstitialShown(const std::string& unit);
    void OnInterstitialClicked(const std::string& unit);
    void OnInterstitialDismissed(const std::string& unit);
    void OnInterstitialExpired(const std::string& unit);
    void OnBannerLoaded(const std::string& unit);
    void OnBannerFailed(const std::string& unit, const std::string& error);
    void OnBannerClicked(const std::string& unit);

    // The wait before the next retry of a unit with `failures` failures so far.
    static float RetryDelay(int failures);
    bool retryWaiting(bool isRewarded) const;

private:
    class SdkListener;

    std::string InterstitialUnit() const override { return interstitialId; }
    std::string RewardedUnit() const override { return rewardedId; }
    bool CanShowInterstitial(const std::string& placement) override;
    void ShowInterstitialOnSdk(const std::string& placement) override;
    void LoadInterstitial() override;
    bool SubstituteForFailedVideo() override;
    void OnVideoTimedOut() override { LoadRewarded(); }
    void LoadRewarded();
    void LoadBanner();
    void hideBanner();
    void LoadAdAfterFail(bool isRewarded);
    bool SdkReady() const;

    std::shared_ptr<SdkListener> listener_;
    Engine::RoutineHandle videoRetry_, interstitialRetry_;
};

}  // namespace Tessaro::HyperCasual

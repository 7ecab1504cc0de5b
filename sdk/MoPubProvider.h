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
//   advert counts as closed);
// - a reward is paid at most once per video shown;
// - at most one load retry waits per unit, after 0, 2, 4 … seconds, never more than
//   kMaxRetryDelaySeconds.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VideoOutcomes.h"

namespace Tessaro::HyperCasual {

class AdImpressionTracker;

class MoPubProvider final : public Engine::Behaviour, public IAdsProvider {
public:
    static constexpr const char* AdMediationName = "MoPub";
    static constexpr const char* kObjectName = "MoPubProvider";
    static constexpr float kMaxRetryDelaySeconds = 60.0f;
    static constexpr float kFullscreenTimeoutSeconds = 90.0f;
    // A reward callback that comes this long after the close still counts.
    static constexpr float kRewardGraceSeconds = 1.0f;

    void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) override;
    void SetConsent(bool hasConsent) override { consent = hasConsent; }
    void StartCachingInterstitial() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoAvailable(const std::string& placement) override;
    bool IsVideoShowed() override { return isVideoShowed; }
    void ShowVideo(const std::string& placement) override;
    void ShowBanner() override;
    void HideBanner() override;

    bool IsAdShowed() const { return isAdShow; }
    // Applies the social network's data-processing option when true.
    void ChangeConsent(bool changeConsent);

    void OnDestroy() override;

    // State, as the mediation SDK's units go through it.
    bool wasRewarded = false;
    bool isVideoShowed = false;
    bool isBannerCached = false;
    bool bannerShowed = false;
    bool isBannerCaching = false;
    bool consent = false;
    bool autoInterstitialCaching = false;
    bool isAdShow = false;
    bool whileCachingInterstitial = false;
    bool useInterstitialAsVideo = false;
    bool whileVideoCaching = false;
    std::string lastInterstitialPlacement;
    std::string lastRewardedPlacement;
    int videoFailCount = 0;
    int interstitialFailCoint = 0;
    std::string rewardedId, interstitialId, bannerId;
    Engine::Ref<AdImpressionTracker> impressionTracker;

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

    void LoadInterstitial();
    void LoadRewarded();
    void LoadBanner();
    void hideBanner();
    void LoadAdAfterFail(bool isRewarded);
    void WaitBeforeFailVideo(uint64_t show);
    // Sends the outcome of rewarded-video request `show` once; later calls do nothing.
    void FinishVideo(uint64_t show, int outcome, const std::string& placement, bool realVideo);
    void EndOfVideo(uint64_t show);
    void EndInterstitial(uint64_t show, bool failed);
    bool SdkReady() const;

    std::shared_ptr<SdkListener> listener_;
    VideoOutcomes videos_;
    uint64_t substituteFor_ = 0;  // the request an interstitial stands in for
    uint64_t interstitialShow_ = 0;
    bool interstitialDisplayed_ = false;
    Engine::RoutineHandle videoRetry_, interstitialRetry_;
};

}  // namespace Tessaro::HyperCasual

#pragma once
// What the two mediation adapters (MoPubProvider, IronSourceProvider) do alike: an interstitial
// from its show to its one end (a close, a failure, or after kFullscreenTimeoutSeconds of real
// time a close that never came), the interstitial that stands in for a rewarded video that
// could not be shown, and the end of each rewarded-video request, sent once. The adapters bring
// their SDK's calls and unit names, and check a callback's unit before handing it on here.

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VideoOutcomes.h"

namespace Tessaro::HyperCasual {

class AdImpressionTracker;

class MediationProvider : public Engine::Behaviour, public IAdsProvider {
public:
    static constexpr float kFullscreenTimeoutSeconds = 90.0f;
    // A reward callback that comes this long after the close still counts.
    static constexpr float kRewardGraceSeconds = 1.0f;

    void ShowAdWithLocation(const std::string& placement) override;
    bool IsVideoShowed() override { return isVideoShowed; }
    bool IsAdShowed() const { return isAdShow; }

    bool wasRewarded = false;
    bool isVideoShowed = false;
    bool isAdShow = false;
    bool whileCachingInterstitial = false;
    bool useInterstitialAsVideo = false;
    std::string lastInterstitialPlacement;
    std::string lastRewardedPlacement;
    Engine::Ref<AdImpressionTracker> impressionTracker;

protected:
    // `network` names the adapter in the event log, `className` in its console lines.
    MediationProvider(const char* network, const char* className)
        : network_(network), className_(className) {}

    virtual std::string InterstitialUnit() const = 0;
    virtual std::string RewardedUnit() const = 0;
    // Whether the SDK has an interstitial it would show at `placement` now.
    virtual bool CanShowInterstitial(const std::string& placement) = 0;
    virtual void ShowInterstitialOnSdk(const std::string& placement) = 0;
    virtual void LoadInterstitial() = 0;
    // Whether a rewarded video that cannot be shown gets an interstitial in its place.
    virtual bool SubstituteForFailedVideo() = 0;
    // After a rewarded video ended without its close: an SDK that does not load the next video
    // by itself is asked to here.
    virtual void OnVideoTimedOut() {}

    // The SDK's callbacks once the adapter has checked their unit.
    void OnInterstitialDisplayed();
    void OnInterstitialClick();
    // The interstitial on screen closed (or failed to show).
    void EndShownInterstitial(bool failed) { EndInterstitial(interstitialShow_, failed); }
    void OnVideoDisplayed();
    void OnVideoReward();
    void OnVideoFailedToPlay(const std::string& error);

    // Ends the video that timed out after kFullscreenTimeoutSeconds unless its close came.
    void StartVideoTimeout(uint64_t show);
    // Request `show` could not be shown: an interstitial stands in when allowed and ready, else
    // the request fails.
    void WaitBeforeFailVideo(uint64_t show);
    // The end of a video that was on screen: success when rewarded, else a cancel.
    void EndOfVideo(uint64_t show);
    // Sends the outcome of rewarded-video request `show` once; later calls do nothing.
    void FinishVideo(uint64_t show, VideoOutcome outcome, const std::string& placement,
                     bool realVideo);
    static void AddToCounter(const char* key, int delta);

    // What both adapters do as they start: the impression tracker on a child object, and a
    // look at the advertising-identifier consent (which makes the consent service settle it).
    void StartImpressionTracker();
    static void ReadAdvertisingIdentifierConsent();
    // Sets the social network SDK's data-processing option (its limited-use mode).
    static void LimitSocialDataProcessing();

    VideoOutcomes videos_;

private:
    void EndInterstitial(uint64_t show, bool failed);

    const char* network_;
    const char* className_;
    uint64_t substituteFor_ = 0;  // the request an interstitial stands in for
    uint64_t interstitialShow_ = 0;
    bool interstitialDisplayed_ = false;
};

}  // namespace Tessaro::HyperCasual

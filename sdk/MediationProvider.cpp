/*
 * Carries one interstitial at a time and numbered rewarded-video requests from show to end,
 * turning SDK callbacks, timers and failures into events and log entries. Each interstitial show
 * takes a new number, and EndInterstitial ignores an end whose number is stale or whose advert is
 * already over. Video requests live in videos_, and their outcomes pass through FinishVideo. The
 * two paths meet in WaitBeforeFailVideo: it may put an interstitial on screen for a failed video,
 * and EndInterstitial then reports the video's outcome instead of the interstitial's.
 */
#include "sdk/MediationProvider.h"

#include "engine/core/GameObject.h"
#include "engine/io/Settings.h"
#include "platform/NativeArray.h"
#include "platform/NativeClass.h"
#include "platform/NativeObject.h"
#include "privacy/IConsentService.h"
#include "sdk/AdEventLog.h"
#include "sdk/AdImpressionTracker.h"
#include "sdk/Delayed.h"
#include "sdk/Log.h"
#include "sdk/VELMORA.h"

namespace Tessaro::HyperCasual {

using Utils::Log;

void MediationProvider::AddToCounter(const char* key, int delta) {
    // A key with no stored value counts from 0; a negative delta takes back an earlier count.
    Engine::Settings::SetInt(key, Engine::Settings::GetInt(key, 0) + delta);
}

void MediationProvider::StartImpressionTracker() {
    auto* trackerObject = Engine::GameObject::Create(AdImpressionTracker::kObjectName, transform());
    impressionTracker = trackerObject->AddComponent<AdImpressionTracker>();
    impressionTracker->Initialize();
}

// The status is discarded, since only the request matters here. Without a consent service nothing
// happens.
void MediationProvider::ReadAdvertisingIdentifierConsent() {
    if (auto* consentService = VELMORA::ConsentService())
        (void)consentService->GetConsentStatus(
            Talvane::Privacy::ConsentType::AdvertisingIdentifier);
}

void MediationProvider::LimitSocialDataProcessing() {
    auto options = Platform::NativeArray::Make("java.lang.String");
    Platform::NativeClass("com.facebook.ads.AdSettings")
        .CallStatic("setDataProcessingOptions", Platform::NativeObjectPtr(options), 0, 0);
}

// [SECTION] Interstitial

void MediationProvider::ShowAdWithLocation(const std::string& placement) {
    if (isAdShow) {
        useInterstitialAsVideo = false;
        return;
    }
    if (CanShowInterstitial(placement)) {
        lastInterstitialPlacement = placement;
        // Set before the SDK is called, so that even a callback arriving during that call finds
        // the show open.
        isAdShow = true;
        interstitialDisplayed_ = false;
        uint64_t show = ++interstitialShow_;
        AdEventLog::Write("ad_show", network_, "interstitial", InterstitialUnit(), placement,
                          {{"substitute", useInterstitialAsVideo}});
        ShowInterstitialOnSdk(placement);
        // A close that never comes must not hold the game: the advert then counts as over.
        StartCoroutine(Delayed::Realtime(kFullscreenTimeoutSeconds, [this, show] {
            // The timer isn't cancelled when the advert closes, so it checks the number. If show 1
            // closes after 10 seconds and show 2 opens at 60, the timer of show 1 fires at 90,
            // sees number 2 and leaves it alone.
            if (!isAdShow || show != interstitialShow_) return;
            Log::Info(std::string(className_) +
                      " :: ShowAdWithLocation :: no close from the SDK, ending the advert");
            // An advert that was displayed ends as closed, one that never appeared ends as failed.
            EndInterstitial(show, !interstitialDisplayed_);
        }));
        return;
    }
    useInterstitialAsVideo = false;
    if (!whileCachingInterstitial) {
        LoadInterstitial();
        isAdShow = false;
    }
}

void MediationProvider::OnInterstitialDisplayed() {
    if (!isAdShow || interstitialDisplayed_) return;  // repeats too
    interstitialDisplayed_ = true;
    if (useInterstitialAsVideo) {
        AdEventLog::Write("ad_displayed", network_, "interstitial", InterstitialUnit(),
                          lastRewardedPlacement, {{"real", false}});
        // A substitute reports its display as the video's, with false to mark that no real video
        // is playing.
        if (videos_.Display(substituteFor_)) VideoDisplayEvent.Invoke(lastRewardedPlacement, false);
    } else {
        AdEventLog::Write("ad_displayed", network_, "interstitial", InterstitialUnit(),
                          lastInterstitialPlacement);
        InterstitialDisplayEvent.Invoke(lastInterstitialPlacement);
    }
}

void MediationProvider::OnInterstitialClick() {
    AdEventLog::Write("ad_click", network_, "interstitial", InterstitialUnit(),
                      useInterstitialAsVideo ? lastRewardedPlacement : lastInterstitialPlacement);
    if (useInterstitialAsVideo)
        VideoClickEvent.Invoke(false);
    else
        InterstitialClickedEvent.Invoke();
}

void MediationProvider::EndInterstitial(uint64_t show, bool failed) {
    if (!isAdShow || show != interstitialShow_) return;
    // Cleared before the events go out: a handler that asks for another advert isn't turned away,
    // and a second end for this show stops at the check above.
    isAdShow = false;
    if (useInterstitialAsVideo) {
        useInterstitialAsVideo = false;
        // Closing a substitute counts as success without any reward callback. For placement "shop"
        // a failure is reported under "shop_interstitial", a success under "shop".
        if (failed)
            FinishVideo(substituteFor_, VideoOutcome::Fail, lastRewardedPlacement + "_interstitial",
                        false);
        else
            FinishVideo(substituteFor_, VideoOutcome::Success, lastRewardedPlacement, false);
    } else {
        AdEventLog::Write(failed ? "ad_show_failed" : "ad_closed", network_, "interstitial",
                          InterstitialUnit(), lastInterstitialPlacement);
        if (failed)
            AdFailEvent.Invoke();
        else
            EndOfAdEvent.Invoke();
    }
    LoadInterstitial();
}

// [SECTION] Rewarded video

void MediationProvider::StartVideoTimeout(uint64_t show) {
    StartCoroutine(Delayed::Realtime(kFullscreenTimeoutSeconds, [this, show] {
        // The timer acts only if its request is open, is still the latest and has had no close or
        // play failure, both of which clear isVideoShowed.
        if (!videos_.IsOpen(show) || !isVideoShowed || show != videos_.latest()) return;
        Log::Info(std::string(className_) +
                  " :: ShowVideo :: no close from the SDK, ending the video");
        isVideoShowed = false;
        if (!videos_.Displayed(show)) {
            // Takes back the count added when the show began, because this video never reached the
            // screen.
            AddToCounter("velmora_showed_video", -1);
            FinishVideo(show, VideoOutcome::Fail, lastRewardedPlacement, true);
        } else {
            EndOfVideo(show);
        }
        OnVideoTimedOut();
    }));
}

void MediationProvider::OnVideoDisplayed() {
    if (!isVideoShowed || !videos_.Display(videos_.latest())) return;
    AdEventLog::Write("ad_displayed", network_, "rewarded", RewardedUnit(), lastRewardedPlacement,
                      {{"real", true}});
    VideoDisplayEvent.Invoke(lastRewardedPlacement, true);
}

void MediationProvider::OnVideoReward() {
    // Tests that the request is open, not isVideoShowed, because the close clears that flag while
    // a late reward must still count.
    if (!videos_.IsOpen(videos_.latest())) return;
    wasRewarded = true;
    videos_.Reward();
}

void MediationProvider::OnVideoFailedToPlay(const std::string& error) {
    if (!isVideoShowed) return;
    isVideoShowed = false;
    uint64_t show = videos_.latest();
    AdEventLog::Write("ad_show_failed", network_, "rewarded", RewardedUnit(), lastRewardedPlacement,
                      {{"error", error}, {"stage", "play"}});
    // The number is captured now, so the work at the end of the frame concerns this request even
    // if another has begun by then.
    StartCoroutine(Delayed::EndOfFrame([this, show] { WaitBeforeFailVideo(show); }));
    AddToCounter("velmora_showed_video", -1);
}

void MediationProvider::WaitBeforeFailVideo(uint64_t show) {
    if (!videos_.IsOpen(show)) return;
    // A substitute needs the interstitial unit free: with one on screen it could not be
    // shown, and the video's outcome would never come.
    std::string substitute = lastRewardedPlacement + "_interstitial";
    if (SubstituteForFailedVideo() && !isAdShow && IsInterstitialReady(substitute)) {
        // Both fields must be set before the show, which logs the flag and whose callbacks use
        // them to find the video request.
        useInterstitialAsVideo = true;
        substituteFor_ = show;
        ShowAdWithLocation(substitute);
        // ShowAdWithLocation returns nothing, so isAdShow tells whether the substitute started. If
        // it did, EndInterstitial will finish the request.
        if (isAdShow) return;
        useInterstitialAsVideo = false;
    }
    FinishVideo(show, VideoOutcome::Fail, lastRewardedPlacement, true);
}

void MediationProvider::EndOfVideo(uint64_t show) {
    FinishVideo(show, videos_.Rewarded(show) ? VideoOutcome::Success : VideoOutcome::Cancel,
                lastRewardedPlacement, true);
}

void MediationProvider::FinishVideo(uint64_t show, VideoOutcome outcome,
                                    const std::string& placement, bool realVideo) {
    // Timeout, grace period, play failure and substitute can all reach this point for one request.
    // The first closes it and sends the outcome; the rest stop here.
    if (!videos_.Close(show)) return;
    SendVideoOutcome(*this, outcome, network_, realVideo ? RewardedUnit() : InterstitialUnit(),
                     placement, realVideo, true);
}

}  // namespace Tessaro::HyperCasual

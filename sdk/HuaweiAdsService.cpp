/*
 * Drives interstitials, rewarded videos and banners through a Java plug-in and turns its notices
 * into the service's events. Commands leave through Call and Ask; notices return by name through
 * the proxy component and Dispatch to the handlers. Delayed loads and timeouts run as routines on
 * that component, so Initialize has to come first. A video request has a number, and FinishVideo
 * lets it end once, whichever of reward, cancel, failure, close or timeout is first. A loaded
 * interstitial may stand in for a video, and its handlers then report for the video.
 */
#include "sdk/HuaweiAdsService.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "engine/core/GameObject.h"
#include "foundation/utility/NativeProxyUtility.h"
#include "platform/NativeClass.h"
#include "platform/NativeObject.h"
#include "sdk/AdEventLog.h"
#include "sdk/Delayed.h"
#include "sdk/HuaweiAdsComponent.h"
#include "sdk/Log.h"
#include "sdk/VELMORA.h"

namespace Tessaro::HyperCasual {

using Utils::Log;

namespace {
constexpr const char* kName = "HuaweiAdsService";
constexpr const char* kNet = HuaweiAdsService::kNetwork;

// Trace("ShowVideo") logs "HuaweiAdsService::ShowVideo".
void Trace(const char* operation) {
    Log::InfoFormat(std::string("{0}::") + operation, kName);
}
}  // namespace

HuaweiAdsService::~HuaweiAdsService() {
    // Detaches from the component, so a notice that comes later finds no service and is just
    // logged.
    if (auto* c = component_.Get()) c->Service = nullptr;
    interstitialWait_.Stop();
    videoWait_.Stop();
}

// Without a plug-in object this gives a failed result instead of a crash, so callers need no null
// check of their own.
Platform::NativeResult HuaweiAdsService::Call(const char* method,
                                              const Platform::NativeArgs& args) {
    if (!javaObject)
        return Platform::NativeResult::Fail(Platform::NativeError::NullObject, "no plug-in");
    return javaObject->Call(method, args);
}

// A failed call or an answer that is not a boolean reads as false, so without the plug-in nothing
// counts as loaded.
bool HuaweiAdsService::Ask(const char* method) {
    return Call(method).AsBool().value_or(false);
}

Engine::RoutineHandle HuaweiAdsService::Start(Engine::Routine routine) {
    if (auto* c = component_.Get()) return c->StartCoroutine(std::move(routine));
    return {};  // without the proxy component nothing can wait
}

void HuaweiAdsService::ComponentGone(HuaweiAdsComponent* component) {
    // The comparison keeps the current component attached when a different one is destroyed.
    if (component_.Get() == component) component_.Reset();
}

// [SECTION] Start

void HuaweiAdsService::Initialize(const std::vector<std::string>&, bool autoInterstitialCaching) {
    Trace("Initialize");
    shouldAutoloadInterstitials = autoInterstitialCaching;
    Platform::NativeClass javaClass(kNativeClass);
    // The object takes the commands, while the class's static field names the engine object that
    // the plug-in sends its notices to.
    javaObject = javaClass.CallStatic("getInstance").AsObject();
    proxyObjectName = javaClass.GetStatic("ENGINE_GAME_OBJECT").AsString().value_or("");

    if (!proxyObjectName.empty()) {
        // The framework keeps the objects native code calls by name under one persistent parent.
        HuaweiAdsComponent* c =
            Talvane::Utility::NativeProxyUtility::GetOrAddNativeProxy<HuaweiAdsComponent>(
                proxyObjectName);
        // Both directions are linked before any load starts: Service brings the notices in, and
        // component_ is what Start needs to run a wait.
        c->Service = this;
        component_ = c;
    } else {
        Log::Error(
            "HuaweiAdsService::Initialize :: the plug-in names no proxy object; its notices go "
            "nowhere");
    }

    interstitialId = VELMORA::GetLocalParameter("HUAWEI_ADS_INTERSTITIAL_ID");
    videoId = VELMORA::GetLocalParameter("HUAWEI_ADS_VIDEO_ID");
    bannerId = VELMORA::GetLocalParameter("HUAWEI_ADS_BANNER_ID");
    Call("initialize", Platform::Args(interstitialId, videoId, bannerId));
    std::string testMode = VELMORA::GetLocalParameter("HUAWEI_ADS_TEST_MODE");
    // Lower-casing lets "True" and "TRUE" switch the test mode on; other texts, such as "1" or
    // "yes", leave it off. The unsigned char parameter matters because tolower is undefined for
    // negative values.
    std::transform(testMode.begin(), testMode.end(), testMode.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    Call("setTestMode", Platform::Args(testMode == "true"));
    Call("setConsent", Platform::Args(hasConsent));
    // Loading comes last, after the plug-in has its ids, test mode and consent. Interstitials load
    // ahead only if the caller asked for it, videos in any case.
    if (shouldAutoloadInterstitials) StartLoadingNextInterstitial();
    StartLoadingNextVideo();
}

// Stores the value only; Initialize passes it to the plug-in, so set it before that call.
void HuaweiAdsService::SetConsent(bool consent) {
    Trace("SetConsent");
    hasConsent = consent;
}

// [SECTION] Loading

void HuaweiAdsService::StartLoadingNextInterstitial() {
    Trace("StartLoadingNextInterstitial");
    // At most one wait runs at a time, so several handlers may ask for the next load without
    // piling up requests.
    if (Ask("isInterstitialLoaded") || interstitialWait_.IsRunning()) return;
    interstitialWait_ =
        Start(Delayed::Realtime(interstitialLoadDelay, [this] { StartCachingInterstitial(); }));
}

void HuaweiAdsService::StartLoadingNextVideo() {
    Trace("StartLoadingNextVideo");
    // The same rule as for interstitials, with a wait and a delay of its own.
    if (Ask("isRewardedVideoLoaded") || videoWait_.IsRunning()) return;
    videoWait_ = Start(Delayed::Realtime(videoLoadDelay, [this] { LoadVideo(); }));
}

void HuaweiAdsService::LoadVideo() {
    Trace("LoadVideo");
    AdEventLog::Write("ad_request", kNet, "rewarded", videoId);
    Call("loadRewardedVideo");
}

void HuaweiAdsService::StartCachingInterstitial() {
    Trace("StartCachingInterstitial");
    AdEventLog::Write("ad_request", kNet, "interstitial", interstitialId);
    Call("loadInterstitial");
}

// [SECTION] Interstitial

bool HuaweiAdsService::IsInterstitialReady(const std::string&) {
    Trace("IsInterstitialReady");
    return Ask("isInterstitialLoaded");
}

void HuaweiAdsService::ShowAdWithLocation(const std::string& placement) {
    Trace("ShowAdWithLocation");
    if (Ask("isInterstitialLoaded")) {
        // The number ties the timeout below to this show. If show 1 closes and show 2 is up when
        // the first timer fires, 1 differs from 2 and the newer advert is left alone.
        uint64_t show = ++interstitialShow_;
        // Set before the plug-in is called, because OnInterstitialClosed and OnInterstitialFailed
        // ignore notices while nothing is marked as on screen.
        interstitialOnScreen_ = true;
        AdEventLog::Write("ad_show", kNet, "interstitial", interstitialId, placement);
        Call("showInterstitial");
        Start(Delayed::Realtime(kFullscreenTimeoutSeconds, [this, show] {
            if (!interstitialOnScreen_ || show != interstitialShow_) return;
            Log::Info(
                "HuaweiAdsService::ShowAdWithLocation :: no close from the plug-in, ending the "
                "advert");
            // Takes the same path as a real close, so the game gets its end event and the next
            // load is started.
            OnInterstitialClosed();
        }));
        return;
    }
    // Nothing to show: a load starts at once, without the usual delay, unless one is already under
    // way.
    if (!Ask("isInterstitialLoading")) StartCachingInterstitial();
    fallingBackVideoToInterstitial = false;
}

void HuaweiAdsService::OnInterstitialLoadSucceeded() {
    AdEventLog::Write("ad_loaded", kNet, "interstitial", interstitialId);
    InterstitialCachedSuccessfulEvent.Invoke();
    // Ends the back-off, so the next wait is the short starting one again.
    interstitialLoadDelay = STARTING_INTERSTITIAL_LOAD_DELAY;
}

void HuaweiAdsService::OnInterstitialLoadFailed() {
    AdEventLog::Write("ad_load_failed", kNet, "interstitial", interstitialId);
    InterstitialCachedFailEvent.Invoke();
    // Doubled before the next wait begins, so that wait already uses it: after a delay of 5 the
    // next is 10, if the cap allows. The cap stops the growth over a long run of failures.
    interstitialLoadDelay = std::min(interstitialLoadDelay * 2, kMaxLoadDelaySeconds);
    if (shouldAutoloadInterstitials) StartLoadingNextInterstitial();
}

void HuaweiAdsService::OnInterstitialOpened() {
    if (fallingBackVideoToInterstitial) {
        // The advert stands in for a video, so listeners hear of a video display, with false for
        // not a real video.
        if (videos_.Display(fallbackFor_)) VideoDisplayEvent.Invoke(videoId, false);
    } else {
        AdEventLog::Write("ad_displayed", kNet, "interstitial", interstitialId);
        InterstitialDisplayEvent.Invoke(interstitialId);
    }
}

void HuaweiAdsService::OnInterstitialClicked() {
    AdEventLog::Write("ad_click", kNet, "interstitial", interstitialId);
    if (fallingBackVideoToInterstitial)
        VideoClickEvent.Invoke(false);
    else
        InterstitialClickedEvent.Invoke();
}

void HuaweiAdsService::OnInterstitialClosed() {
    if (!interstitialOnScreen_ && !fallingBackVideoToInterstitial) return;  // a repeated notice
    // Both marks are cleared before any event goes out, because a listener may start the next
    // advert at once and its marks must not be wiped afterwards.
    interstitialOnScreen_ = false;
    if (fallingBackVideoToInterstitial) {
        fallingBackVideoToInterstitial = false;
        // Watching the substitute to its close counts as a full view, so the video request ends in
        // success.
        FinishVideo(fallbackFor_, VideoOutcome::Success, videoId, false);
    } else {
        AdEventLog::Write("ad_closed", kNet, "interstitial", interstitialId);
        EndOfAdEvent.Invoke();
    }
    if (shouldAutoloadInterstitials) StartLoadingNextInterstitial();
}

void HuaweiAdsService::OnInterstitialFailed() {
    if (!interstitialOnScreen_ && !fallingBackVideoToInterstitial) return;
    interstitialOnScreen_ = false;
    if (fallingBackVideoToInterstitial) {
        fallingBackVideoToInterstitial = false;
        // The suffix tells this failure from that of a real video: the id "v1" is reported as
        // "v1_interstitial".
        FinishVideo(fallbackFor_, VideoOutcome::Fail, videoId + "_interstitial", false);
    } else {
        AdEventLog::Write("ad_show_failed", kNet, "interstitial", interstitialId);
        AdFailEvent.Invoke();
    }
    // The plug-in loads nothing after a failed show; without a new load interstitials would
    // stop for the rest of the run.
    if (shouldAutoloadInterstitials) StartLoadingNextInterstitial();
}

// [SECTION] Rewarded video

bool HuaweiAdsService::IsVideoAvailable(const std::string&) {
    Trace("IsVideoAvailable");
    return Ask("isRewardedVideoLoaded");
}

bool HuaweiAdsService::IsVideoShowed() {
    Trace("IsVideoShowed");
    return Ask("isRewardedVideoShown");
}

void HuaweiAdsService::ShowVideo(const std::string& placement) {
    Trace("ShowVideo");
    // The number lets late routines act on this request and not on a newer one.
    uint64_t request = videos_.Begin();
    AdEventLog::Write("ad_show", kNet, "rewarded", videoId, placement);
    // With no video loaded the request goes straight to the fallback, or fails at once.
    if (!Ask("isRewardedVideoLoaded")) {
        VideoFailedStep();
        return;
    }
    videoOnScreen_ = true;
    Call("showRewardedVideo");
    Start(Delayed::Realtime(kFullscreenTimeoutSeconds, [this, request] {
        // Any outcome closes the request, so after a normal end this timer does nothing.
        if (!videos_.IsOpen(request)) return;
        Log::Info("HuaweiAdsService::ShowVideo :: no end from the plug-in, ending the video");
        videoOnScreen_ = false;
        // A video that was seen to open counts as cancelled, one that never opened as failed.
        FinishVideo(request, videos_.Displayed(request) ? VideoOutcome::Cancel : VideoOutcome::Fail,
                    videoId, true);
        StartLoadingNextVideo();
    }));
}

// Reached when no video is loaded and when the plug-in reports a failure. It either shows an
// interstitial and leaves the request open for that advert's handlers to end, or fails the request
// now.
void HuaweiAdsService::VideoFailedStep() {
    if (shouldFallbackVideoToInterstitial && Ask("isInterstitialLoaded")) {
        // Remembered because latest() may have moved on to a newer request by the time the
        // interstitial closes.
        fallbackFor_ = videos_.latest();
        interstitialOnScreen_ = true;
        Call("showInterstitial");
        fallingBackVideoToInterstitial = true;
        return;
    }
    FinishVideo(videos_.latest(), VideoOutcome::Fail, videoId, true);
}

void HuaweiAdsService::FinishVideo(uint64_t request, VideoOutcome outcome,
                                   const std::string& placement, bool realVideo) {
    // Only the first outcome of a request gets past this line. A reward followed by a close gives
    // one success, and the later cancel is dropped.
    if (!videos_.Close(request)) return;
    // The unit id follows the advert really shown: the interstitial's when it stood in for the
    // video.
    SendVideoOutcome(*this, outcome, kNet, realVideo ? videoId : interstitialId, placement,
                     realVideo, false);
}

void HuaweiAdsService::OnVideoLoadSucceeded() {
    AdEventLog::Write("ad_loaded", kNet, "rewarded", videoId);
    VideoCachedSuccessfulEvent.Invoke();
    videoLoadDelay = STARTING_VIDEO_LOAD_DELAY;
}

void HuaweiAdsService::OnVideoLoadFailed() {
    AdEventLog::Write("ad_load_failed", kNet, "rewarded", videoId, {},
                      {{"retry_in", videoLoadDelay * 2}});
    VideoCachedFailEvent.Invoke();
    // The same doubling as for interstitials, but the retry does not depend on the autoload
    // setting.
    videoLoadDelay = std::min(videoLoadDelay * 2, kMaxLoadDelaySeconds);
    StartLoadingNextVideo();
}

void HuaweiAdsService::OnVideoOpened() {
    uint64_t request = videos_.latest();
    // If the tracker refuses the display, the notice is neither logged nor announced.
    if (!videos_.Display(request)) return;
    AdEventLog::Write("ad_displayed", kNet, "rewarded", videoId, {}, {{"real", true}});
    VideoDisplayEvent.Invoke(videoId, true);
}

void HuaweiAdsService::OnVideoClicked() {
    AdEventLog::Write("ad_click", kNet, "rewarded", videoId);
    VideoClickEvent.Invoke(true);
}

void HuaweiAdsService::OnVideoClosed() {
    videoOnScreen_ = false;
    AdEventLog::Write("ad_closed", kNet, "rewarded", videoId);
    StartLoadingNextVideo();
    // The plug-in may close a video without saying whether it paid: after a short wait for a
    // late reward the request ends as cancelled, so that the game is never left waiting.
    uint64_t request = videos_.latest();
    // Already settled, for instance by a reward that came before the close, so no wait is needed.
    if (!videos_.IsOpen(request)) return;
    Start(Delayed::Realtime(kCloseGraceSeconds, [this, request] {
        // Say request 3 closes: a reward within the wait ends it as a success and this call
        // changes nothing. It names 3 even if request 4 has begun meanwhile.
        FinishVideo(request, VideoOutcome::Cancel, videoId, true);
    }));
}

// Empty on purpose of the flow: the outcome comes from the reward, cancel, failure or close
// notices.
void HuaweiAdsService::OnVideoFinished() {}

void HuaweiAdsService::OnVideoCancelled() {
    FinishVideo(videos_.latest(), VideoOutcome::Cancel, videoId, true);
}

void HuaweiAdsService::OnVideoRewarded() {
    FinishVideo(videos_.latest(), VideoOutcome::Success, videoId, true);
}

void HuaweiAdsService::OnVideoFailed() {
    videoOnScreen_ = false;
    // May put an interstitial on screen in place of the failed video, in which case the request
    // stays open.
    VideoFailedStep();
    // As for interstitials: the plug-in does not load the next video after a failure.
    StartLoadingNextVideo();
}

// [SECTION] Banner

bool HuaweiAdsService::IsBannerLoaded() {
    return Ask("isBannerLoaded");
}

void HuaweiAdsService::ShowBanner() {
    Trace("ShowBanner");
    // Remembers the wish while a load is running: OnBannerLoadSucceeded calls this method again,
    // and the loaded banner is then shown.
    bannerWanted = true;
    if (IsBannerLoaded()) {
        AdEventLog::Write("banner_show", kNet, "banner", bannerId);
        Call("showBanner");
    } else {
        AdEventLog::Write("ad_request", kNet, "banner", bannerId);
        Call("loadBanner");
    }
}

void HuaweiAdsService::HideBanner() {
    Trace("HideBanner");
    // Cleared so that a load still under way does not bring the banner back.
    bannerWanted = false;
    AdEventLog::Write("banner_hide", kNet, "banner", bannerId);
    Call("hideBanner");
}

void HuaweiAdsService::OnBannerLoadSucceeded() {
    AdEventLog::Write("ad_loaded", kNet, "banner", bannerId);
    // A banner that arrives after HideBanner would cover a full-screen advert.
    if (bannerWanted) ShowBanner();
}

// Starts no retry; the next ShowBanner asks for a new load.
void HuaweiAdsService::OnBannerLoadFailed() {
    AdEventLog::Write("ad_load_failed", kNet, "banner", bannerId);
}
void HuaweiAdsService::OnBannerOpened() {
    BannerShowEvent.Invoke();
}
void HuaweiAdsService::OnBannerClicked() {
    AdEventLog::Write("ad_click", kNet, "banner", bannerId);
    ClickOnBannerEvent.Invoke(bannerId);
}
void HuaweiAdsService::OnBannerClosed() {
    BannerHideEvent.Invoke();
}
void HuaweiAdsService::OnBannerFailed() {
    BannerIsNotShownEvent.Invoke();
}

// Looks the notice up in a table of member functions, built once on the first call. An unknown
// name returns false and changes nothing, so a new notice needs an entry here and one in the
// component's list.
bool HuaweiAdsService::Dispatch(const std::string& notice) {
    using Fn = void (HuaweiAdsService::*)();
    static const std::map<std::string, Fn, std::less<>> table = {
        {"OnInterstitialLoadSucceeded", &HuaweiAdsService::OnInterstitialLoadSucceeded},
        {"OnInterstitialLoadFailed", &HuaweiAdsService::OnInterstitialLoadFailed},
        {"OnInterstitialOpened", &HuaweiAdsService::OnInterstitialOpened},
        {"OnInterstitialClicked", &HuaweiAdsService::OnInterstitialClicked},
        {"OnInterstitialClosed", &HuaweiAdsService::OnInterstitialClosed},
        {"OnInterstitialFailed", &HuaweiAdsService::OnInterstitialFailed},
        {"OnVideoLoadSucceeded", &HuaweiAdsService::OnVideoLoadSucceeded},
        {"OnVideoLoadFailed", &HuaweiAdsService::OnVideoLoadFailed},
        {"OnVideoOpened", &HuaweiAdsService::OnVideoOpened},
        {"OnVideoClicked", &HuaweiAdsService::OnVideoClicked},
        {"OnVideoClosed", &HuaweiAdsService::OnVideoClosed},
        {"OnVideoFinished", &HuaweiAdsService::OnVideoFinished},
        {"OnVideoCancelled", &HuaweiAdsService::OnVideoCancelled},
        {"OnVideoRewarded", &HuaweiAdsService::OnVideoRewarded},
        {"OnVideoFailed", &HuaweiAdsService::OnVideoFailed},
        {"OnBannerLoadSucceeded", &HuaweiAdsService::OnBannerLoadSucceeded},
        {"OnBannerLoadFailed", &HuaweiAdsService::OnBannerLoadFailed},
        {"OnBannerOpened", &HuaweiAdsService::OnBannerOpened},
        {"OnBannerClicked", &HuaweiAdsService::OnBannerClicked},
        {"OnBannerClosed", &HuaweiAdsService::OnBannerClosed},
        {"OnBannerFailed", &HuaweiAdsService::OnBannerFailed},
    };
    auto it = table.find(notice);
    if (it == table.end()) return false;
    (this->*(it->second))();
    return true;
}

}  // namespace Tessaro::HyperCasual

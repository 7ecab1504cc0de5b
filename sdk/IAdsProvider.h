#pragma once
// An advert network adapter as the facade and the pacing mechanisms see it. Every event fires
// on the main thread: adapters hand their SDK's callbacks over before they act on them.
//
// A rewarded video's `realVideo` flag is false when an interstitial stands in for a video that
// could not be shown.

#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace Tessaro::HyperCasual {

class IAdsProvider {
public:
    virtual ~IAdsProvider() = default;

    Engine::Event<> AdFailEvent;                          // a shown interstitial failed
    Engine::Event<> EndOfAdEvent;                         // a shown interstitial closed
    Engine::Event<> InterstitialCachedSuccessfulEvent;    // an interstitial loaded
    Engine::Event<> InterstitialCachedFailEvent;          // an interstitial failed to load
    Engine::Event<std::string> InterstitialDisplayEvent;  // placement
    Engine::Event<> InterstitialClickedEvent;
    Engine::Event<> GetInterstitialRequestEvent;  // an interstitial load is about to be sent
    Engine::Event<> VideoCachedSuccessfulEvent;
    Engine::Event<> VideoCachedFailEvent;
    Engine::Event<std::string, bool> VideoDisplayEvent;  // placement, realVideo
    Engine::Event<bool> VideoSuccessEvent;               // realVideo
    Engine::Event<std::string, bool> VideoFailEvent;     // placement, realVideo
    Engine::Event<bool> VideoCaneceledEvent;             // realVideo
    Engine::Event<bool> VideoClickEvent;                 // realVideo
    Engine::Event<> GetVideoRequestEvent;                // a rewarded video is about to be shown
    Engine::Event<> BannerShowEvent;
    Engine::Event<> BannerHideEvent;
    Engine::Event<> BannerIsNotShownEvent;          // a banner failed to load
    Engine::Event<std::string> ClickOnBannerEvent;  // network name

    // Starts the network with the unit ids (order fixed by the facade's GetAdIds).
    virtual void Initialize(const std::vector<std::string>& ids, bool autoInterstitialCaching) = 0;
    // The privacy-policy answer; given before Initialize.
    virtual void SetConsent(bool hasConsent) = 0;
    virtual void StartCachingInterstitial() = 0;
    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    // Answered by InterstitialDisplayEvent and later EndOfAdEvent, or by AdFailEvent.
    virtual void ShowAdWithLocation(const std::string& placement) = 0;
    virtual bool IsVideoAvailable(const std::string& placement) = 0;
    virtual bool IsVideoShowed() = 0;
    // Answered by VideoDisplayEvent and then exactly one of VideoSuccessEvent,
    // VideoCaneceledEvent and VideoFailEvent.
    virtual void ShowVideo(const std::string& placement) = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
};

}  // namespace Tessaro::HyperCasual

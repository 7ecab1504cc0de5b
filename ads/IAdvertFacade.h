#pragma once
// What the game's advert layer needs of the publisher's services: the advert operations, the
// outcome events, the banner mechanism's readiness and the remote configuration. The running
// game uses VelmoraAdvertFacade; tests give the advert manager a scripted one.
//
// Every event fires on the main thread.

#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace Game {

class IAdvertFacade {
public:
    virtual ~IAdvertFacade() = default;

    // Starts the services; starting twice does nothing.
    virtual void Start() = 0;

    virtual bool IsInterstitialReady(const std::string& placement) = 0;
    // Answered later by InterstitialClose() or InterstitialFail().
    virtual void ShowInterstitial(const std::string& placement) = 0;
    virtual bool IsRewardedReady(const std::string& placement) = 0;
    // Answered later by exactly one of VideoSuccess(), VideoFail() and VideoCancel().
    virtual void ShowRewarded(const std::string& placement) = 0;
    // A rewarded video is on screen now.
    virtual bool IsRewardedShowed() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // The banner mechanism exists and has its network adapter.
    virtual bool BannerMechanismReady() = 0;

    virtual Engine::Event<>& InterstitialClick() = 0;
    virtual Engine::Event<>& InterstitialClose() = 0;
    virtual Engine::Event<>& InterstitialFail() = 0;
    virtual Engine::Event<>& VideoSuccess() = 0;
    virtual Engine::Event<>& VideoFail() = 0;
    virtual Engine::Event<>& VideoCancel() = 0;
    virtual Engine::Event<>& BannerDisplay() = 0;

    // The remote configuration: a value, or the empty text when absent.
    virtual std::string RemoteValue(std::string_view key) = 0;
    virtual bool RemoteConfigFetched() = 0;
    // Fires after every successful fetch.
    virtual Engine::Event<>& RemoteConfigFetchedSuccessfully() = 0;
};

}  // namespace Game

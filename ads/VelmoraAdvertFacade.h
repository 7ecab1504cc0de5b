/*
 * Implements the IAdvertFacade interface on top of the publisher's SDK. No SDK header is included
 * here, so code that includes this one does not depend on the SDK's types.
 */
#pragma once
// The advert layer's view of the publisher's facade in the running game.

#include "ads/IAdvertFacade.h"

namespace Game {

class VelmoraAdvertFacade final : public IAdvertFacade {
public:
    static VelmoraAdvertFacade& Shared();

    void Start() override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowInterstitial(const std::string& placement) override;
    bool IsRewardedReady(const std::string& placement) override;
    void ShowRewarded(const std::string& placement) override;
    bool IsRewardedShowed() override;
    void ShowBanner() override;
    void HideBanner() override;
    bool BannerMechanismReady() override;

    // The events are returned by reference so that a listener is added to the very object the SDK
    // owns; storing one by value would not follow it.
    Engine::Event<>& InterstitialClick() override;
    Engine::Event<>& InterstitialClose() override;
    Engine::Event<>& InterstitialFail() override;
    Engine::Event<>& VideoSuccess() override;
    Engine::Event<>& VideoFail() override;
    Engine::Event<>& VideoCancel() override;
    Engine::Event<>& BannerDisplay() override;

    std::string RemoteValue(std::string_view key) override;
    bool RemoteConfigFetched() override;
    Engine::Event<>& RemoteConfigFetchedSuccessfully() override;
};

}  // namespace Game

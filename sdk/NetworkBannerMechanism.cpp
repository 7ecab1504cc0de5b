/*
 * Keeps what the game wants (wanted_) apart from what is up (onScreen_), so a banner taken down
 * for a full-screen advert can return after it.
 */
#include "sdk/NetworkBannerMechanism.h"

#include "engine/core/TypeRegistry.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VELMORA.h"

namespace Tessaro::HyperCasual {

BILLOW_COMPONENT(NetworkBannerMechanism);

void NetworkBannerMechanism::Awake() {
    // Each way a full-screen advert can end leads here; an ending left out would keep fullscreen_
    // set and block ShowBanner.
    auto after = [this] { AfterFullscreen(); };
    connections_.emplace_back(VELMORA::InterstitialCloseEvent.Add(after));
    connections_.emplace_back(VELMORA::InterstitialFailEvent.Add(after));
    connections_.emplace_back(VELMORA::VideoCancelEvent.Add(after));
    connections_.emplace_back(VELMORA::VideoFailEvent.Add(after));
    connections_.emplace_back(VELMORA::VideoSuccessEvent.Add(after));
}

void NetworkBannerMechanism::ShowBanner() {
    wanted_ = true;
    if (onScreen_ || fullscreen_ || !provider_) return;
    provider_->ShowBanner();
    onScreen_ = true;
}

void NetworkBannerMechanism::HideBanner(bool userAction) {
    // FullscreenAdShowed passes false, which keeps the wish alive for AfterFullscreen.
    if (userAction) wanted_ = false;
    onScreen_ = false;
    if (provider_) provider_->HideBanner();
}

void NetworkBannerMechanism::FullscreenAdShowed() {
    fullscreen_ = true;
    if (onScreen_) HideBanner(false);
}

void NetworkBannerMechanism::AfterFullscreen() {
    fullscreen_ = false;
    if (wanted_ && !onScreen_) ShowBanner();
}

}  // namespace Tessaro::HyperCasual

/*
 * Forwards the advert layer's calls to the static functions of VELMORA and FirebaseRemoteConfig,
 * keeping no state of its own. Placement names, ready flags and configuration values pass through
 * unchanged. Results of a show call don't come back from the call: listeners learn of them through
 * the events handed out here, which are the SDK's own static objects. Only the banner check adds
 * logic, since it has to look inside the running instance.
 */
#include "ads/VelmoraAdvertFacade.h"

#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/IBannerMechanism.h"
#include "sdk/VELMORA.h"

namespace Game {

using Tessaro::HyperCasual::FirebaseRemoteConfig;
using Tessaro::HyperCasual::VELMORA;

VelmoraAdvertFacade& VelmoraAdvertFacade::Shared() {
    // Built on the first call and then shared, so the reference stays valid until static objects
    // are destroyed at exit.
    static VelmoraAdvertFacade facade;
    return facade;
}

void VelmoraAdvertFacade::Start() {
    VELMORA::StartVELMORA();
}
bool VelmoraAdvertFacade::IsInterstitialReady(const std::string& placement) {
    return VELMORA::IsInterstitialReady(placement);
}
void VelmoraAdvertFacade::ShowInterstitial(const std::string& placement) {
    VELMORA::ShowInterstitial(placement);
}
bool VelmoraAdvertFacade::IsRewardedReady(const std::string& placement) {
    return VELMORA::IsRewardedReady(placement);
}
void VelmoraAdvertFacade::ShowRewarded(const std::string& placement) {
    VELMORA::ShowRewarded(placement);
}
bool VelmoraAdvertFacade::IsRewardedShowed() {
    return VELMORA::IsRewardedShowed();
}
void VelmoraAdvertFacade::ShowBanner() {
    VELMORA::ShowBanner();
}
void VelmoraAdvertFacade::HideBanner() {
    VELMORA::HideBanner();
}
bool VelmoraAdvertFacade::BannerMechanismReady() {
    // Asking the facade's instance would start it; only a running facade has a mechanism.
    if (!VELMORA::InitializationComplete()) return false;
    VELMORA* v = VELMORA::Instance();
    // Each link may be null: no instance, no mechanism, or a mechanism that has no ads provider
    // yet. Any of them gives false, so a caller can simply ask again later.
    auto* banner = v ? v->GetBannerMechanism() : nullptr;
    return banner && banner->GetAdsProvider();
}

Engine::Event<>& VelmoraAdvertFacade::InterstitialClick() {
    return VELMORA::InterstitialClickEvent;
}
Engine::Event<>& VelmoraAdvertFacade::InterstitialClose() {
    return VELMORA::InterstitialCloseEvent;
}
Engine::Event<>& VelmoraAdvertFacade::InterstitialFail() {
    return VELMORA::InterstitialFailEvent;
}
Engine::Event<>& VelmoraAdvertFacade::VideoSuccess() {
    // Success, failure and cancel are separate events without arguments, so a listener that needs
    // the outcome of a video has to subscribe to all three and remember for itself which video it
    // started.
    return VELMORA::VideoSuccessEvent;
}
Engine::Event<>& VelmoraAdvertFacade::VideoFail() {
    return VELMORA::VideoFailEvent;
}
Engine::Event<>& VelmoraAdvertFacade::VideoCancel() {
    return VELMORA::VideoCancelEvent;
}
Engine::Event<>& VelmoraAdvertFacade::BannerDisplay() {
    return VELMORA::BannerDisplayEvent;
}

std::string VelmoraAdvertFacade::RemoteValue(std::string_view key) {
    return FirebaseRemoteConfig::GetValueForKey(key);
}
bool VelmoraAdvertFacade::RemoteConfigFetched() {
    // A failed fetch also sets the flag in the facade; values are applied only after a
    // successful one.
    return FirebaseRemoteConfig::FirebaseConfigReady();
}
Engine::Event<>& VelmoraAdvertFacade::RemoteConfigFetchedSuccessfully() {
    return FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent;
}

}  // namespace Game

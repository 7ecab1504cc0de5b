/*
 * Passes the advert plug-in's messages on to HuaweiAdsService by name. Awake registers one handler
 * per name, and each ends in Notice, which logs it and calls the service's Dispatch while a
 * service is attached.
 */
#include "sdk/HuaweiAdsComponent.h"

#include "engine/core/TypeRegistry.h"
#include "sdk/HuaweiAdsService.h"
#include "sdk/Log.h"

namespace Tessaro::HyperCasual {
namespace {
// These names must match the keys of the table in HuaweiAdsService::Dispatch; a name missing here
// is not registered and never gets there.
constexpr const char* kNotices[] = {"OnInterstitialLoadSucceeded",
                                    "OnInterstitialLoadFailed",
                                    "OnInterstitialOpened",
                                    "OnInterstitialClicked",
                                    "OnInterstitialClosed",
                                    "OnInterstitialFailed",
                                    "OnVideoLoadSucceeded",
                                    "OnVideoLoadFailed",
                                    "OnVideoOpened",
                                    "OnVideoClicked",
                                    "OnVideoClosed",
                                    "OnVideoFinished",
                                    "OnVideoCancelled",
                                    "OnVideoRewarded",
                                    "OnVideoFailed",
                                    "OnBannerLoadSucceeded",
                                    "OnBannerLoadFailed",
                                    "OnBannerOpened",
                                    "OnBannerClicked",
                                    "OnBannerClosed",
                                    "OnBannerFailed"};
}  // namespace

BILLOW_COMPONENT(HuaweiAdsComponent);

void HuaweiAdsComponent::Awake() {
    // Capturing the bare pointer is enough, since the names are string literals that live as long
    // as the program.
    for (const char* notice : kNotices)
        RegisterMessage(notice, [this, notice](const std::string&) { Notice(notice); });
}

void HuaweiAdsComponent::OnDestroy() {
    // The service drops its reference first, so it starts no more routines on this object.
    if (Service) Service->ComponentGone(this);
    Service = nullptr;
}

void HuaweiAdsComponent::Notice(const std::string& name) {
    Utils::Log::InfoFormat("{0}::" + name, "HuaweiAdsComponent");
    if (Service) Service->Dispatch(name);
}

}  // namespace Tessaro::HyperCasual

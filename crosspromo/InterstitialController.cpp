#include "crosspromo/InterstitialController.h"

#include "crosspromo/AdData.h"
#include "crosspromo/CrossPromoService.h"
#include "crosspromo/Interstitial.h"
#include "crosspromo/InterstitialCommunication.h"
#include "crosspromo/NativeCallbackReceiver.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

InterstitialController::~InterstitialController() {
    if (auto* receiver = platformProxy_.Get()) receiver->SetController(nullptr);
    // Adverts handed out may outlive the controller (their owners destroy them later): they must
    // not call back into it then.
    for (auto& [id, ad] : activeAds_) ad->SetRelease(nullptr);
}

void InterstitialController::Initialize() {
    auto* receiver = NativeCallbackReceiver::GetOrCreate<InterstitialCommunication>(
        InterstitialCommunication::ObjectName);
    receiver->SetController(this);
    platformProxy_ = receiver;
}

void InterstitialController::Deinitialize() {
    if (auto* receiver = platformProxy_.Get()) receiver->SetController(nullptr);
    platformProxy_ = nullptr;
    NativeCallbackReceiver::Remove(InterstitialCommunication::ObjectName);
}

std::shared_ptr<IAd> InterstitialController::GetAdForPlacement(const std::string& placement) {
    auto ad = NextReadyAd(placement, true, true);
    if (!ad) return nullptr;
    auto interstitial = std::make_shared<Interstitial>(
        service_.weak_from_this(), NewIdentifier(), ad->localHostAssetUrl().value_or(""),
        ad->localContentAssetUrl().value_or(""), MakeDisplayedAdInfo(placement, *ad));
    interstitial->SetRelease([this](const std::string& id) { activeAds_.erase(id); });
    activeAds_[interstitial->identifier()] = interstitial;
    LogHandedOut(placement, *ad);
    return interstitial;
}

std::shared_ptr<Interstitial> InterstitialController::Find(const std::string& adId) const {
    auto found = activeAds_.find(adId);
    return found == activeAds_.end() ? nullptr : found->second;
}

void InterstitialController::OnAdExecuted(const std::string& adId, bool success) {
    auto ad = Find(adId);
    if (!ad) {
        Log::Warning("Received an 'executed' event for interstitial which is no longer available.");
        return;
    }
    ad->OnAdExecuted(success);
}

void InterstitialController::OnAdClicked(const std::string& adId) {
    auto ad = Find(adId);
    if (!ad) {
        Log::Warning("Received a 'clicked' event for interstitial which is no longer available.");
        return;
    }
    ad->Click();
}

void InterstitialController::OnAdHidden(const std::string& adId) {
    auto ad = Find(adId);
    if (!ad) {
        Log::Warning("Received a 'hidden' event for interstitial which is no longer available.");
        return;
    }
    activeAds_.erase(adId);
    ad->OnHidden();
}

}  // namespace Talvane::CrossPromo

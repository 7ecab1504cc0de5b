/*
 * Routes the platform's reports to the interstitials they name. Initialize ties the receiver
 * object to this controller, GetAdForPlacement registers what it hands out in activeAds_, and each
 * report looks its identifier up there; an unknown one is logged and dropped.
 */
#include "crosspromo/InterstitialController.h"

#include "crosspromo/AdData.h"
#include "crosspromo/CrossPromoService.h"
#include "crosspromo/Interstitial.h"
#include "crosspromo/InterstitialCommunication.h"
#include "crosspromo/NativeCallbackReceiver.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

// Covers a controller that goes without Deinitialize: the receiver can outlive it and would keep a
// dangling pointer. After Deinitialize the reference is null and nothing is left to do.
InterstitialController::~InterstitialController() {
    if (auto* receiver = platformProxy_.Get()) receiver->SetController(nullptr);
}

void InterstitialController::Initialize() {
    auto* receiver = NativeCallbackReceiver::GetOrCreate<InterstitialCommunication>(
        InterstitialCommunication::ObjectName);
    receiver->SetController(this);
    platformProxy_ = receiver;
}

void InterstitialController::Deinitialize() {
    // Detached before removal, so a report that still reaches the receiver finds no controller.
    if (auto* receiver = platformProxy_.Get()) receiver->SetController(nullptr);
    platformProxy_ = nullptr;
    NativeCallbackReceiver::Remove(InterstitialCommunication::ObjectName);
}

std::shared_ptr<IAd> InterstitialController::GetAdForPlacement(const std::string& placement) {
    return HandOut(placement, activeAds_);
}

void InterstitialController::OnAdExecuted(const std::string& adId, bool success) {
    auto ad = activeAds_.Find(adId);
    if (!ad) {
        Log::Warning("Received an 'executed' event for interstitial which is no longer available.");
        return;
    }
    ad->OnAdExecuted(success);
}

void InterstitialController::OnAdClicked(const std::string& adId) {
    auto ad = activeAds_.Find(adId);
    if (!ad) {
        Log::Warning("Received a 'clicked' event for interstitial which is no longer available.");
        return;
    }
    ad->Click();
}

void InterstitialController::OnAdHidden(const std::string& adId) {
    auto ad = activeAds_.Find(adId);
    if (!ad) {
        Log::Warning("Received a 'hidden' event for interstitial which is no longer available.");
        return;
    }
    // The local shared pointer keeps the interstitial alive once the list lets go of it, through
    // the handlers of Hidden that OnHidden runs.
    activeAds_.Erase(adId);
    ad->OnHidden();
}

}  // namespace Talvane::CrossPromo

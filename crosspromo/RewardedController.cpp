/*
 * Keeps the rewarded adverts that were handed out and routes platform events to them by
 * identifier. The static HandleRewardedEvent reaches the instance through controller_, which
 * Initialize sets and Deinitialize or the destructor clears; outside that span an event is only
 * logged. An event for an advert that is no longer registered ends in a warning.
 */
#include "crosspromo/RewardedController.h"

#include "crosspromo/AdData.h"
#include "crosspromo/CrossPromoService.h"
#include "crosspromo/Rewarded.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

namespace {
// "true" or "false" in any case; anything else is false.
bool ParseBoolean(const std::string& text) {
    std::string lower;
    // The cast matters because tolower is undefined for negative values, which a plain char may
    // hold.
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "true";
}
}  // namespace

RewardedController::~RewardedController() {
    // Clears only its own registration: a controller initialised later has taken the pointer over
    // and must stay reachable.
    if (controller_ == this) controller_ = nullptr;
}

void RewardedController::Initialize() {
    controller_ = this;
}

void RewardedController::Deinitialize() {
    if (controller_ == this) controller_ = nullptr;
}

std::shared_ptr<IAd> RewardedController::GetAdForPlacement(const std::string& placement) {
    return HandOut(placement, activeAds_);
}

void RewardedController::OnAdExecuted(const std::string& adId, bool success) {
    auto ad = activeAds_.Find(adId);
    if (!ad) {
        Log::Warning("Received an 'executed' event for rewarded which is no longer available.");
        return;
    }
    ad->OnAdExecuted(success);
}

void RewardedController::OnAdClicked(const std::string& adId) {
    auto ad = activeAds_.Find(adId);
    if (!ad) {
        Log::Warning("Received a 'clicked' event for rewarded which is no longer available.");
        return;
    }
    ad->Click();
}

void RewardedController::OnAdHidden(const std::string& adId, bool grantReward) {
    auto ad = activeAds_.Find(adId);
    if (!ad) {
        Log::Warning("Received a 'hidden' event for rewarded which is no longer available.");
        return;
    }
    // Erased before the handlers run, so they already see the advert gone from ActiveAds, and a
    // repeated hidden report ends in the warning above.
    activeAds_.Erase(adId);
    ad->HideWithResult(grantReward);
}

void RewardedController::HandleRewardedEvent(const std::string& adId, const std::string& eventId,
                                             const std::string& data) {
    if (!controller_) {
        Log::Error("[CP] Ad event received, but the controller is not set!");
        return;
    }
    // The data text counts for two events only. "shown" with "True" is a showing, while "shown"
    // with "1" or an empty text parses as false and is treated as a failed one.
    if (eventId == "click")
        controller_->OnAdClicked(adId);
    else if (eventId == "hidden")
        controller_->OnAdHidden(adId, ParseBoolean(data));
    else if (eventId == "shown")
        controller_->OnAdExecuted(adId, ParseBoolean(data));
    else
        Log::Error("[CP] Unrecognized ad event " + eventId + " for rewarded with id " + adId +
                   " and data: " + data);
}

}  // namespace Talvane::CrossPromo

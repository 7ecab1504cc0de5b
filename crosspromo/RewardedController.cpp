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
    for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "true";
}
}  // namespace

RewardedController::~RewardedController() {
    if (controller_ == this) controller_ = nullptr;
    // Adverts handed out may outlive the controller: they must not call back into it then.
    for (auto& [id, ad] : activeAds_) ad->SetRelease(nullptr);
}

void RewardedController::Initialize() {
    controller_ = this;
}

void RewardedController::Deinitialize() {
    if (controller_ == this) controller_ = nullptr;
}

std::shared_ptr<IAd> RewardedController::GetAdForPlacement(const std::string& placement) {
    auto ad = NextReadyAd(placement, true, true);
    if (!ad) return nullptr;
    auto rewarded = std::make_shared<Rewarded>(
        service_.weak_from_this(), NewIdentifier(), ad->localHostAssetUrl().value_or(""),
        ad->localContentAssetUrl().value_or(""), MakeDisplayedAdInfo(placement, *ad));
    rewarded->SetRelease([this](const std::string& id) { activeAds_.erase(id); });
    activeAds_[rewarded->identifier()] = rewarded;
    LogHandedOut(placement, *ad);
    return rewarded;
}

std::shared_ptr<Rewarded> RewardedController::Find(const std::string& adId) const {
    auto found = activeAds_.find(adId);
    return found == activeAds_.end() ? nullptr : found->second;
}

void RewardedController::OnAdExecuted(const std::string& adId, bool success) {
    auto ad = Find(adId);
    if (!ad) {
        Log::Warning("Received an 'executed' event for rewarded which is no longer available.");
        return;
    }
    ad->OnAdExecuted(success);
}

void RewardedController::OnAdClicked(const std::string& adId) {
    auto ad = Find(adId);
    if (!ad) {
        Log::Warning("Received a 'clicked' event for rewarded which is no longer available.");
        return;
    }
    ad->Click();
}

void RewardedController::OnAdHidden(const std::string& adId, bool grantReward) {
    auto ad = Find(adId);
    if (!ad) {
        Log::Warning("Received a 'hidden' event for rewarded which is no longer available.");
        return;
    }
    activeAds_.erase(adId);
    ad->HideWithResult(grantReward);
}

void RewardedController::HandleRewardedEvent(const std::string& adId, const std::string& eventId,
                                             const std::string& data) {
    if (!controller_) {
        Log::Error("[CP] Ad event received, but the controller is not set!");
        return;
    }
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

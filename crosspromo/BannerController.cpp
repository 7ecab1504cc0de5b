#include "crosspromo/BannerController.h"

#include "crosspromo/AdData.h"
#include "crosspromo/Banner.h"
#include "crosspromo/BannerCommunication.h"
#include "crosspromo/CrossPromoService.h"
#include "crosspromo/NativeCallbackReceiver.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

BannerController::~BannerController() {
    if (auto* receiver = bannerCommunication_.Get()) receiver->SetController(nullptr);
    // Banners handed out may outlive the controller: they must not call back into it then.
    for (auto& [id, banner] : banners_) banner->SetRelease(nullptr);
}

void BannerController::Initialize() {
    if (supportedBannerSize.x * supportedBannerSize.x +
            supportedBannerSize.y * supportedBannerSize.y <
        1e-10f)
        supportedBannerSize = Engine::Vector2(320, 50);
    auto* receiver =
        NativeCallbackReceiver::GetOrCreate<BannerCommunication>(BannerCommunication::ObjectName);
    receiver->SetController(this);
    bannerCommunication_ = receiver;
}

void BannerController::Deinitialize() {
    if (auto* receiver = bannerCommunication_.Get()) receiver->SetController(nullptr);
    bannerCommunication_ = nullptr;
    NativeCallbackReceiver::Remove(BannerCommunication::ObjectName);
}

std::shared_ptr<IAd> BannerController::GetAdForPlacement(const std::string& placement) {
    auto ad = NextReadyAd(placement, true, true);
    if (!ad) return nullptr;
    auto banner = std::make_shared<Banner>(
        service_.weak_from_this(), NewIdentifier(), ad->localHostAssetUrl().value_or(""),
        ad->localContentAssetUrl().value_or(""), MakeDisplayedAdInfo(placement, *ad));
    banner->SetRelease([this](const std::string& id) { banners_.erase(id); });
    banners_[banner->identifier()] = banner;
    LogHandedOut(placement, *ad);
    return banner;
}

std::shared_ptr<Banner> BannerController::Find(const std::string& bannerId) const {
    auto found = banners_.find(bannerId);
    return found == banners_.end() ? nullptr : found->second;
}

void BannerController::OnBannerExecuted(const std::string& bannerId, bool success) {
    if (auto banner = Find(bannerId)) banner->OnBannerExecuted(success);
}

void BannerController::OnBannerClicked(const std::string& bannerId) {
    if (auto banner = Find(bannerId)) banner->Click();
}

void BannerController::OnBannerOverriden(const std::string& bannerId) {
    Log::Warning("You've shown another banner w/o properly destroying previous banner.");
    if (auto banner = Find(bannerId)) banner->MarkOverridden();
}

void BannerController::OnBannerUnloaded(const std::string& bannerId) {
    banners_.erase(bannerId);
}

}  // namespace Talvane::CrossPromo

/*
 * Hands out banners and applies the platform's reports to them by identifier. Initialize connects
 * the message receiver to this controller, and Deinitialize or the destructor disconnects it so
 * that it keeps no dangling pointer. Reports for unknown identifiers change no banner.
 */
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
}

void BannerController::Initialize() {
    // The squared length is compared with a tiny bound, so a zero size becomes 320 by 50, while
    // 300 by 50 gives 92500 and is kept.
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
    return HandOut(placement, banners_);
}

void BannerController::OnBannerExecuted(const std::string& bannerId, bool success) {
    if (auto banner = banners_.Find(bannerId)) banner->OnBannerExecuted(success);
}

void BannerController::OnBannerClicked(const std::string& bannerId) {
    if (auto banner = banners_.Find(bannerId)) banner->Click();
}

void BannerController::OnBannerOverriden(const std::string& bannerId) {
    Log::Warning("You've shown another banner w/o properly destroying previous banner.");
    // Marked but not erased: the banner stays registered until its unloaded report arrives.
    if (auto banner = banners_.Find(bannerId)) banner->MarkOverridden();
}

void BannerController::OnBannerUnloaded(const std::string& bannerId) {
    banners_.Erase(bannerId);
}

}  // namespace Talvane::CrossPromo

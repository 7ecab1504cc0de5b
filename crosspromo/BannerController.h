#pragma once
// The banner unit: adverts with a host page and a video, shown in a strip. Banners handed out
// stay registered until the platform reports them unloaded.

#include <memory>
#include <string>

#include "crosspromo/AdUnitControllerBase.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Talvane::CrossPromo {

class Banner;
class BannerCommunication;

class BannerController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    ~BannerController() override;

    AdUnit SupportedAdUnit() const override { return AdUnit::Banner; }
    void Initialize() override;
    void Deinitialize() override;
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;

    void OnBannerExecuted(const std::string& bannerId, bool success);
    void OnBannerClicked(const std::string& bannerId);
    void OnBannerOverriden(const std::string& bannerId);
    void OnBannerUnloaded(const std::string& bannerId);

    // 320 by 50 unless set otherwise before the first controller starts.
    static inline Engine::Vector2 supportedBannerSize{0, 0};
    size_t RegisteredBanners() const { return banners_.size(); }

private:
    Engine::Ref<BannerCommunication> bannerCommunication_;
    HandedOutAds<Banner> banners_;
};

}  // namespace Talvane::CrossPromo

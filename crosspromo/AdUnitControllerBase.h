#pragma once
// What the four unit controllers share: one advert queue per placement built from the
// unit's waterfall, prefetching, readiness and the records handed to advert objects. Main
// thread (the queues themselves are thread-safe).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crosspromo/AdUnit.h"
#include "crosspromo/DisplayedAdInfo.h"
#include "crosspromo/HandedOutAds.h"
#include "crosspromo/IAdUnitController.h"

namespace Talvane::CrossPromo {

class AdData;
class AdQueue;
class CrossPromoService;

class AdUnitControllerBase : public IAdUnitController {
public:
    explicit AdUnitControllerBase(CrossPromoService& service) : service_(service) {}

    virtual AdUnit SupportedAdUnit() const = 0;

    bool IsAvailable() const override { return isAvailable_; }
    void Initialize() override {}
    void Deinitialize() override {}
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override {
        return nullptr;
    }
    void SetWaterfallsData(const std::vector<WaterfallEntry>& entries) override;
    bool IsAdAvailableForPlacement(const std::string& placement) override;
    void AdvanceQueue(const std::string& placement) override;

    // The placement's queue; null when it has none.
    std::shared_ptr<AdQueue> Queue(const std::string& placement) const;

protected:
    // The placement's next ready advert with the creatives the unit shows, or null.
    std::shared_ptr<AdData> NextReadyAd(const std::string& placement, bool requireHost,
                                        bool requireContent);
    static DisplayedAdInfo MakeDisplayedAdInfo(const std::string& placement, const AdData& ad);
    // A fresh advert identifier: a random GUID in its standard text form.
    static std::string NewIdentifier();
    // Writes the "ready" record of a handed-out advert to the event log.
    void LogHandedOut(const std::string& placement, const AdData& ad) const;

    // What a web-view advert (interstitial, rewarded, banner) is made from: the placement's next
    // ready advert with both its creatives. Nullopt when there is none.
    struct WebViewAdParts {
        std::weak_ptr<CrossPromoService> service;
        std::string identifier, localHostAssetUrl, localContentAssetUrl;
        DisplayedAdInfo info;
        std::shared_ptr<AdData> ad;
    };
    std::optional<WebViewAdParts> NextWebViewAd(const std::string& placement);
    // The placement's next ready advert as a `T`, kept in `ads` until it is released; null
    // when none is ready.
    template <class T>
    std::shared_ptr<T> HandOut(const std::string& placement, HandedOutAds<T>& ads) {
        auto parts = NextWebViewAd(placement);
        if (!parts) return nullptr;
        auto made =
            std::make_shared<T>(std::move(parts->service), std::move(parts->identifier),
                                std::move(parts->localHostAssetUrl),
                                std::move(parts->localContentAssetUrl), std::move(parts->info));
        ads.Add(made);
        LogHandedOut(placement, *parts->ad);
        return made;
    }

    CrossPromoService& service_;

private:
    std::map<std::string, std::shared_ptr<AdQueue>, std::less<>> placementQueues_;
    bool isAvailable_ = false;
};

}  // namespace Talvane::CrossPromo

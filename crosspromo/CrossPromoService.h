#pragma once
// The publisher's own adverts for its other games, in four units. A framework service: made
// and started by the registry after the assets and consent services; find it with
// Core::GetService<CrossPromoService>().
//
// What the advert pacing calls (main thread):
//
//     auto* crossPromo = Core::GetService<Talvane::CrossPromo::CrossPromoService>();
//     std::shared_ptr<IAd> ad = crossPromo->GetAd(AdUnit::Interstitial);   // or Banner
//     if (ad) {                                   // null: nothing of that unit is ready
//         ad->Shown.Add(...); ad->Hidden.Add(...); ad->ShowFailed.Add(...); ad->Clicked.Add(...);
//         ad->Show();                             // exactly one of Hidden or ShowFailed follows
//         ...
//         ad->Destroy();                          // when done; ask for a new one next time
//     }
//     auto rewarded = crossPromo->GetAd<Rewarded>();   // HiddenWithResult(bool) tells the reward
//
// Adverts come as waterfalls from the source named in the "CrossPromo" node; the shipped source
// delivers none, so every request answers null. A unit's controller queues its adverts per
// placement and fetches their creatives through the assets service ahead of need; an advert
// is handed out once the creatives its unit shows are on disk. Shown adverts report their
// impression here (which moves the placement's queue on) and clicks, which go to the click
// targets by priority until one handles them.

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "crosspromo/AdFilterArgs.h"
#include "crosspromo/AdUnit.h"
#include "crosspromo/CrossPromoConfigNode.h"
#include "crosspromo/DisplayedAdInfo.h"
#include "foundation/core/ICoreServiceBase.h"
#include "foundation/tasks/Task.h"

namespace Talvane::CrossPromo {

class AssetsDownloadManager;
class IAd;
class IAdFilter;
class IAdUnitController;
class IClickTarget;
class IImpressionTarget;
class IWaterfallsSource;
class Banner;
class EmbeddedSquare;
class Interstitial;
class Rewarded;

class CrossPromoService final : public ICoreServiceBase,
                                public std::enable_shared_from_this<CrossPromoService> {
public:
    static constexpr const char* FullName = "Talvane.CrossPromo.CrossPromoService";
    // Class registry categories of what the service creates by name or finds by kind.
    static constexpr const char* WaterfallsSourceCategory = "crosspromo.waterfalls-source";
    static constexpr const char* ClickTargetCategory = "crosspromo.click-target";
    static constexpr const char* ImpressionTargetCategory = "crosspromo.impression-target";

    CrossPromoService();
    ~CrossPromoService() override;

    bool IsInitialized() const override { return isInitialized_; }
    void Initialize() override;
    void Deinitialize() override;

    // The creative download manager. Its downloader is the assets service's temporary
    // resources; tests may give it another.
    const std::shared_ptr<AssetsDownloadManager>& GetAssetsDownloadManager() const {
        return assetsDownloadManager_;
    }

    bool IsAdAvailable(AdUnit adUnit);
    // False for an empty placement.
    bool IsAdAvailable(AdUnit adUnit, const std::string& placement);
    template <class T>
    bool IsAdAvailable() {
        return IsAdAvailable(ConvertTypeToAdUnit<T>());
    }
    template <class T>
    bool IsAdAvailable(const std::string& placement) {
        return IsAdAvailable(ConvertTypeToAdUnit<T>(), placement);
    }

    // A new advert object of the unit's default placement, or null.
    std::shared_ptr<IAd> GetAd(AdUnit adUnit);
    std::shared_ptr<IAd> GetAd(AdUnit adUnit, const std::string& placement);
    template <class T>
    std::shared_ptr<T> GetAd() {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>()));
    }
    template <class T>
    std::shared_ptr<T> GetAd(const std::string& placement) {
        return std::dynamic_pointer_cast<T>(GetAd(ConvertTypeToAdUnit<T>(), placement));
    }

    // The unit of an advert class; any other class raises ArgumentException
    // "Unsupported ad type: {0}".
    static AdUnit ConvertTypeToAdUnit(const std::type_info& type);
    template <class T>
    static AdUnit ConvertTypeToAdUnit() {
        return ConvertTypeToAdUnit(typeid(T));
    }

    // Used by the controllers and the advert objects.
    bool CanShowAd(const AdFilterArgs& args);
    // Moves the placement's queue on, then offers the impression to the impression targets;
    // returns at once.
    void ExecuteImpression(AdUnit adUnit, const DisplayedAdInfo& info);
    // Offers the click to the click targets by priority until one handles it; completes
    // normally whatever happened (failures are logged).
    Tasks::Task<void> ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info);
    // ArgumentOutOfRangeException naming "adUnit" for a value outside the four units.
    IAdUnitController* GetAdUnitController(AdUnit adUnit);
    // The unit's settings from the node; null when the service is not initialised.
    const AdUnitConfiguration* GetAdUnitConfiguration(AdUnit adUnit);

    const std::shared_ptr<CrossPromoConfigNode>& ConfigNode() const { return configNode_; }
    IWaterfallsSource* WaterfallsSource() const { return waterfallsSource_.get(); }
    const std::vector<std::shared_ptr<IClickTarget>>& ClickTargets() const { return clickTargets_; }
    const std::vector<std::shared_ptr<IImpressionTarget>>& ImpressionTargets() const {
        return impressionTargets_;
    }
    IAdFilter* AdFilter() const { return adFilter_.get(); }

private:
    Tasks::Task<void> WalkImpressionTargets(AdUnit adUnit, DisplayedAdInfo info);

    std::shared_ptr<CrossPromoConfigNode> configNode_;
    std::unique_ptr<IAdUnitController> embeddedSquareController_;
    std::unique_ptr<IAdUnitController> interstitialController_;
    std::unique_ptr<IAdUnitController> bannerController_;
    std::unique_ptr<IAdUnitController> rewardedController_;
    std::unique_ptr<IAdFilter> adFilter_;
    std::shared_ptr<IWaterfallsSource> waterfallsSource_;
    std::vector<std::shared_ptr<IImpressionTarget>> impressionTargets_;
    std::vector<std::shared_ptr<IClickTarget>> clickTargets_;
    std::shared_ptr<AssetsDownloadManager> assetsDownloadManager_;
    bool isInitialized_ = false;
};

}  // namespace Talvane::CrossPromo

/*
 * Owns the four unit controllers and the download manager, and routes advert requests, impressions
 * and clicks. Initialize reads the settings, creates the waterfall source by its configured class
 * name, starts the targets, the filter and the controllers, and starts the source last with a
 * lookup for the controllers. Requests go straight to a unit's controller. Impressions move that
 * controller's queue on and then, like clicks, pass along a list sorted by priority until one
 * target reports the event handled.
 */
#include "crosspromo/CrossPromoService.h"

#include <algorithm>

#include "assets/IAssetsService.h"
#include "crosspromo/AssetsDownloadManager.h"
#include "crosspromo/BackendWaterfallsSource.h"
#include "crosspromo/Banner.h"
#include "crosspromo/BannerController.h"
#include "crosspromo/DefaultClickTarget.h"
#include "crosspromo/EmbeddedSquare.h"
#include "crosspromo/EmbeddedSquareController.h"
#include "crosspromo/EmptyWaterfallsSource.h"
#include "crosspromo/IAd.h"
#include "crosspromo/IClickTarget.h"
#include "crosspromo/IImpressionTarget.h"
#include "crosspromo/IWaterfallsSource.h"
#include "crosspromo/Interstitial.h"
#include "crosspromo/InterstitialController.h"
#include "crosspromo/LocalAdFilter.h"
#include "crosspromo/RedirectAndOpenStoreClickTarget.h"
#include "crosspromo/Rewarded.h"
#include "crosspromo/RewardedController.h"
#include "engine/core/EventLog.h"
#include "foundation/core/Core.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"
#include "platform/ServiceEndpoints.h"

namespace Talvane::CrossPromo {

// The assets service is listed as required because creatives are downloaded through it; the
// consent service is listed for the starting order alone.
static const Initialization::ServiceRegistrar<CrossPromoService> registrar{
    CrossPromoService::FullName,
    {.requiredServices = {Assets::IAssetsService::FullName},
     .initializeAfterServices = {"Talvane.Privacy.IConsentService"}}};

// These names and categories are what Initialize searches: the source is found by its full name,
// the click targets by their category.
TALVANE_REGISTER_CLASS(EmptyWaterfallsSource, IWaterfallsSource, EmptyWaterfallsSource::FullName,
                       CrossPromoService::WaterfallsSourceCategory);
TALVANE_REGISTER_CLASS(RedirectAndOpenStoreClickTarget, IClickTarget,
                       RedirectAndOpenStoreClickTarget::FullName,
                       CrossPromoService::ClickTargetCategory);
TALVANE_REGISTER_CLASS(DefaultClickTarget, IClickTarget, DefaultClickTarget::FullName,
                       CrossPromoService::ClickTargetCategory);

namespace {

// Creatives come from the assets service as temporary resources (version 1).
bool DownloadThroughAssetsService(const std::string& url,
                                  AssetsDownloadManager::Succeeded succeeded,
                                  AssetsDownloadManager::Failed failed) {
    // Looked up for each download, so no pointer to the assets service is kept between calls.
    // False means that no download was started and neither callback will run.
    auto* assets = Core::GetService<Assets::IAssetsService>();
    if (!assets) return false;
    assets->DownloadTemporaryResource(
        url, 1, {},
        [succeeded](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& download) {
            succeeded(download->DestinationPath());
        },
        [failed](const std::shared_ptr<Assets::IAssetFileDownloadRequest>& download) {
            // The request may be null here, when none could be made, hence the fallback text.
            failed(download ? download->Error() : "no download could be made for the address");
        });
    return true;
}

template <class T>
std::vector<std::shared_ptr<T>> CreateAll(const char* category) {
    std::vector<std::shared_ptr<T>> made;
    // A type that cannot be created as T is skipped, so the list holds no null and the loops over
    // it need no check.
    for (const Engine::TypeInfo* type : Reflection::TypesInCategory(category))
        if (auto instance = Reflection::CreateInstance<T>(type, category)) made.push_back(instance);
    return made;
}

}  // namespace

// The controllers receive this service while it is still being constructed. They exist before
// Initialize, so GetAdUnitController has something to return even if the configuration proves
// unusable.
CrossPromoService::CrossPromoService()
    : embeddedSquareController_(std::make_unique<EmbeddedSquareController>(*this)),
      interstitialController_(std::make_unique<InterstitialController>(*this)),
      bannerController_(std::make_unique<BannerController>(*this)),
      rewardedController_(std::make_unique<RewardedController>(*this)),
      adFilter_(std::make_unique<LocalAdFilter>()),
      assetsDownloadManager_(AssetsDownloadManager::Create()) {
    // Three at once, the same as the setting's default, until Initialize applies the configured
    // limit.
    assetsDownloadManager_->SetMaximumActiveDownloads(3);
    assetsDownloadManager_->SetDownloader(DownloadThroughAssetsService);
}

CrossPromoService::~CrossPromoService() {
    // The source's lookup captures this object, so the source is stopped before the members it
    // reaches are destroyed.
    if (waterfallsSource_) waterfallsSource_->Deinitialize();
}

void CrossPromoService::Initialize() {
    configNode_ = Core::Config().GetDeserializedPropertyTree<CrossPromoConfigNode>(
        CrossPromoConfigNode::ConfigNodeKey);
    assetsDownloadManager_->SetMaximumActiveDownloads(configNode_->maximumConcurrentDownloads);
    std::string sourceName = configNode_->waterfallsSource;
    // This return and the one for a source that cannot be created leave isInitialized_ false and
    // the targets, filter and controllers unstarted.
    if (sourceName.empty()) {
        Log::Error("Could not initialize Cross Promo service. The waterfall source is not set!");
        return;
    }
    // A run pointed at a backend gets the backend's adverts in place of none at all.
    if (sourceName == EmptyWaterfallsSource::FullName && Platform::ServiceEndpoints::backend()) {
        Log::Info("[CP] Waterfalls come from the backend " +
                  *Platform::ServiceEndpoints::backend());
        sourceName = BackendWaterfallsSource::FullName;
    }
    const Engine::TypeInfo* type = Reflection::FindType(sourceName);
    waterfallsSource_ =
        Reflection::CreateInstance<IWaterfallsSource>(type, WaterfallsSourceCategory);
    if (!waterfallsSource_) {
        Log::Error(
            "Could not initialize Cross Promo service. The waterfall source instance type is "
            "not assignable to IWaterfallsSource!");
        return;
    }
    isInitialized_ = true;

    // Higher values come first: a click target of priority 0 is asked before DefaultClickTarget
    // with its -1000. The stable sort leaves targets of equal priority in the order CreateAll
    // found them.
    auto byPriority = [](const auto& a, const auto& b) { return a->Priority() > b->Priority(); };
    impressionTargets_ = CreateAll<IImpressionTarget>(ImpressionTargetCategory);
    // Initialised before the sort, so a priority that a target settles in its Initialize still
    // counts.
    for (auto& target : impressionTargets_) target->Initialize();
    std::stable_sort(impressionTargets_.begin(), impressionTargets_.end(), byPriority);
    clickTargets_ = CreateAll<IClickTarget>(ClickTargetCategory);
    for (auto& target : clickTargets_) target->Initialize();
    std::stable_sort(clickTargets_.begin(), clickTargets_.end(), byPriority);

    adFilter_->Initialize();
    embeddedSquareController_->Initialize();
    bannerController_->Initialize();
    interstitialController_->Initialize();
    rewardedController_->Initialize();
    // Comes last because the source may ask for a controller as soon as it starts, and by now each
    // one is initialised. The lambda holds a bare this, so the source must not use it after the
    // service is gone.
    waterfallsSource_->Initialize([this](AdUnit unit) { return GetAdUnitController(unit); });
}

void CrossPromoService::Deinitialize() {
    // Stopped ahead of the controllers it can reach through its lookup. The pointer is kept, so
    // the destructor calls the source's Deinitialize again; a source has to bear repeated calls.
    if (waterfallsSource_) waterfallsSource_->Deinitialize();
    if (!isInitialized_) return;
    for (auto& target : impressionTargets_) target->Deinitialize();
    impressionTargets_.clear();
    for (auto& target : clickTargets_) target->Deinitialize();
    clickTargets_.clear();
    embeddedSquareController_->Deinitialize();
    bannerController_->Deinitialize();
    interstitialController_->Deinitialize();
    rewardedController_->Deinitialize();
    adFilter_->Deinitialize();
    assetsDownloadManager_->StopAllDownloads();
    // From here on GetAdUnitConfiguration answers null, and a request that names no placement is
    // made with an empty one.
    configNode_.reset();
    isInitialized_ = false;
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit) {
    const AdUnitConfiguration* config = GetAdUnitConfiguration(adUnit);
    // Without settings the placement is empty, which the other overload answers with false.
    return IsAdAvailable(adUnit, config ? config->defaultPlacementIdentifier : std::string());
}

bool CrossPromoService::IsAdAvailable(AdUnit adUnit, const std::string& placement) {
    if (placement.empty()) return false;
    return GetAdUnitController(adUnit)->IsAdAvailableForPlacement(placement);
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit) {
    const AdUnitConfiguration* config = GetAdUnitConfiguration(adUnit);
    return GetAd(adUnit, config ? config->defaultPlacementIdentifier : std::string());
}

std::shared_ptr<IAd> CrossPromoService::GetAd(AdUnit adUnit, const std::string& placement) {
    // Unlike IsAdAvailable, this passes an empty placement on and leaves the answer to the
    // controller.
    return GetAdUnitController(adUnit)->GetAdForPlacement(placement);
}

// The class must match exactly: IAd itself, or a class derived from one of the four, ends in the
// exception. A new advert class needs a line here before the template forms of GetAd and
// IsAdAvailable accept it.
AdUnit CrossPromoService::ConvertTypeToAdUnit(const std::type_info& type) {
    if (type == typeid(Banner)) return AdUnit::Banner;
    if (type == typeid(EmbeddedSquare)) return AdUnit::EmbeddedSquare;
    if (type == typeid(Interstitial)) return AdUnit::Interstitial;
    if (type == typeid(Rewarded)) return AdUnit::Rewarded;
    throw ArgumentException("Unsupported ad type: " + Reflection::FullName(type));
}

bool CrossPromoService::CanShowAd(const AdFilterArgs& args) {
    return adFilter_ && adFilter_->CanShowAd(args);
}

// With no default label, a compiler can warn when a unit is added to the enum and not handled
// here. A number cast from outside the enum falls out of the switch to the throw.
IAdUnitController* CrossPromoService::GetAdUnitController(AdUnit adUnit) {
    switch (adUnit) {
        case AdUnit::EmbeddedSquare:
            return embeddedSquareController_.get();
        case AdUnit::Banner:
            return bannerController_.get();
        case AdUnit::Interstitial:
            return interstitialController_.get();
        case AdUnit::Rewarded:
            return rewardedController_.get();
    }
    throw ArgumentOutOfRangeException(
        "adUnit", "Not an advert unit: " + std::to_string(static_cast<int32_t>(adUnit)));
}

// The result points into configNode_, so it must not be kept past Deinitialize, which lets go of
// the node.
const AdUnitConfiguration* CrossPromoService::GetAdUnitConfiguration(AdUnit adUnit) {
    if (!configNode_) {
        GetAdUnitController(adUnit);  // the same error for a unit outside the four
        return nullptr;
    }
    switch (adUnit) {
        case AdUnit::EmbeddedSquare:
            return &configNode_->embeddedSquareConfiguration;
        case AdUnit::Banner:
            return &configNode_->bannerConfiguration;
        case AdUnit::Interstitial:
            return &configNode_->interstitialConfiguration;
        case AdUnit::Rewarded:
            return &configNode_->rewardedConfiguration;
    }
    throw ArgumentOutOfRangeException(
        "adUnit", "Not an advert unit: " + std::to_string(static_cast<int32_t>(adUnit)));
}

void CrossPromoService::ExecuteImpression(AdUnit adUnit, const DisplayedAdInfo& info) {
    try {
        // The queue moves on before the targets are asked, so a slow or failing target does not
        // hold up the placement's next advert.
        GetAdUnitController(adUnit)->AdvanceQueue(info.placementIdentifier);
        Engine::EventLog::Write("cp_impression", {{"unit", ToString(adUnit)},
                                                  {"placement", info.placementIdentifier},
                                                  {"app", info.promotedAppId},
                                                  {"creation", info.creationId}});
        // Fire and forget: the walk logs its own outcome.
        [[maybe_unused]] auto walk = WalkImpressionTargets(adUnit, info);
    } catch (const std::exception& e) {
        // Errors end in the log, so a failed report does not interrupt the advert that is being
        // shown.
        Log::ErrorFormat("[cp] Unexpected error while processing impression.\n {0}.",
                         std::string(e.what()));
    }
}

// Both parameters are values because the coroutine may resume after the caller's DisplayedAdInfo
// is gone; a reference would dangle. Once the list is copied, no member of the service is read.
Tasks::Task<void> CrossPromoService::WalkImpressionTargets(AdUnit adUnit, DisplayedAdInfo info) {
    // A copy: the walk goes on over the targets it started with, even across a tear-down.
    auto targets = impressionTargets_;
    try {
        for (auto& target : targets) {
            bool handled = false;
            try {
                handled = co_await target->ExecuteImpression(adUnit, info);
            } catch (const std::exception& e) {
                Log::WarningFormat("[cp] Error when processing impression.\n{0}",
                                   std::string(e.what()));
                // A target that throws counts as not having handled the event. If the first of
                // three throws and the second answers true, the third is not asked.
                continue;
            }
            if (handled) co_return;
        }
        Log::Warning("[cp] Could not find suitable target for impression!");
    } catch (const std::exception& e) {
        Log::ErrorFormat("[cp] Unexpected error while processing impression.\n {0}.",
                         std::string(e.what()));
    }
}

// The same walk as for impressions, except that the caller receives the task: EmbeddedSquare keeps
// it to ignore further clicks while this one is running.
Tasks::Task<void> CrossPromoService::ExecuteClickAsync(AdUnit adUnit, DisplayedAdInfo info) {
    auto targets = clickTargets_;
    try {
        for (auto& target : targets) {
            bool handled = false;
            try {
                handled = co_await target->ExecuteClick(adUnit, info);
            } catch (const std::exception& e) {
                Log::WarningFormat("[cp] Error when processing click.\n{0}", std::string(e.what()));
                continue;
            }
            // Stopping here keeps a click from being acted on twice: once a target of higher
            // priority answers true, DefaultClickTarget does not open the address as well.
            if (handled) co_return;
        }
        // Also reached when the list is empty, not just when each target declined or threw.
        Log::Warning("[cp] Could not find suitable target for invoking click!");
    } catch (const std::exception& e) {
        Log::ErrorFormat("[cp] Unexpected error while processing click.\n {0}.",
                         std::string(e.what()));
    }
}

}  // namespace Talvane::CrossPromo

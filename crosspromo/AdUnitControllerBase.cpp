/*
 * Turns a unit's waterfall into one advert queue per placement and hands ready adverts from those
 * queues to the concrete controllers. SetWaterfallsData has to run first: until then isAvailable_
 * is false, readiness checks answer false and NextReadyAd answers null. For a web-view advert,
 * NextWebViewAd takes a ready AdData, adds a new identifier and a display record, and HandOut
 * builds the advert object from these parts.
 */
#include "crosspromo/AdUnitControllerBase.h"

#include <cstdio>
#include <random>

#include "crosspromo/AdData.h"
#include "crosspromo/AdQueue.h"
#include "crosspromo/CrossPromoService.h"
#include "engine/core/EventLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

void AdUnitControllerBase::SetWaterfallsData(const std::vector<WaterfallEntry>& entries) {
    const std::string unit = ToString(SupportedAdUnit());
    // Two formatting steps: the unit's name first, then the count into the placeholder the
    // doubled braces leave behind.
    std::string first = "[CP] Received waterfalls for " + unit + ". Entries: {0}";
    Log::InfoFormat(first, static_cast<int64_t>(entries.size()));
    // A new delivery replaces the previous one for the whole unit, so a placement absent from it
    // loses its queue. A caller that got a queue from Queue() still keeps that object alive
    // through its own shared pointer.
    placementQueues_.clear();
    for (const WaterfallEntry& entry : entries) {
        auto ad = AdData::FromEntry(entry);
        if (!ad) {
            Log::ErrorFormat(
                "[CP] Skipping advert {0} of placement {1}: it has no video content asset",
                entry.internalId, entry.targetPlacement);
            continue;
        }
        auto& queue = placementQueues_[entry.targetPlacement];
        // The map lookup leaves a null pointer for a placement met for the first time, and it is
        // filled here. Skipped adverts never get this far, so a placement with no other adverts
        // has no queue. The filter refers to the service, not to this controller, so it needs the
        // service to exist whenever the queue calls it.
        if (!queue) {
            queue = std::make_shared<AdQueue>(
                entry.targetPlacement,
                [&service = service_](const AdFilterArgs& args) { return service.CanShowAd(args); },
                service_.GetAssetsDownloadManager());
        }
        queue->Append(ad);
        Engine::EventLog::Write("cp_ad_queued", {{"unit", unit},
                                                 {"placement", entry.targetPlacement},
                                                 {"app", entry.internalId},
                                                 {"creation", entry.creationId}});
    }
    Log::InfoFormat("[CP] Finished setting waterfalls data for {0}", unit);
    const AdUnitConfiguration* config = service_.GetAdUnitConfiguration(SupportedAdUnit());
    const int32_t inAdvance = config ? config->adsDownloadedInAdvance : 1;
    // Runs after the loop so that prefetching sees complete queues. A unit without a configuration
    // asks for one advert per placement.
    for (auto& [placement, queue] : placementQueues_) queue->StartDownloadingAssets(inAdvance);
    // Set even when the waterfall was empty; lookups then end at the missing queue.
    isAvailable_ = true;
}

bool AdUnitControllerBase::IsAdAvailableForPlacement(const std::string& placement) {
    if (!isAvailable_) return false;
    auto queue = Queue(placement);
    return queue && queue->HasReadyElement(false, true);
}

void AdUnitControllerBase::AdvanceQueue(const std::string& placement) {
    if (placement.empty()) {
        Exceptions::Throw(ArgumentNullException("placement"));
        return;
    }
    if (auto queue = Queue(placement)) queue->Advance();
}

std::shared_ptr<AdQueue> AdUnitControllerBase::Queue(const std::string& placement) const {
    auto found = placementQueues_.find(placement);
    return found == placementQueues_.end() ? nullptr : found->second;
}

std::shared_ptr<AdData> AdUnitControllerBase::NextReadyAd(const std::string& placement,
                                                          bool requireHost, bool requireContent) {
    if (!isAvailable_) return nullptr;
    auto queue = Queue(placement);
    if (!queue) return nullptr;
    return queue->GetNextReadyQueueElement(requireHost, requireContent);
}

DisplayedAdInfo AdUnitControllerBase::MakeDisplayedAdInfo(const std::string& placement,
                                                          const AdData& ad) {
    DisplayedAdInfo info;
    info.placementIdentifier = placement;
    info.creationId = ad.creationId;
    info.promotedAppId = ad.internalIdentifier;
    info.promotedAppName = ad.name;
    info.clickTrackingUrl = ad.clickUrl;
    info.impressionTrackingUrl = ad.impressionUrl;
    info.promotedMediaType = ad.mediaType;
    return info;
}

std::string AdUnitControllerBase::NewIdentifier() {
    // One generator per thread, seeded on first use there, so calls need no lock.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    uint64_t high = random(), low = random();
    // Version 4 (random) and the RFC 4122 variant.
    high = (high & ~0xF000ull) | 0x4000ull;
    // The version replaces bits 12 to 15 of high, the variant the top two bits of low: 0xABCD at
    // the bottom of high becomes 0x4BCD, and 0xFFFF at the top of low becomes 0xBFFF.
    low = (low & ~(0xC000ull << 48)) | (0x8000ull << 48);
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

void AdUnitControllerBase::LogHandedOut(const std::string& placement, const AdData& ad) const {
    Engine::EventLog::Write("cp_ad_ready", {{"unit", ToString(SupportedAdUnit())},
                                            {"placement", placement},
                                            {"app", ad.internalIdentifier},
                                            {"creation", ad.creationId}});
}

std::optional<AdUnitControllerBase::WebViewAdParts> AdUnitControllerBase::NextWebViewAd(
    const std::string& placement) {
    auto ad = NextReadyAd(placement, true, true);
    if (!ad) return std::nullopt;
    // The service is passed as a weak pointer, so an advert held by a caller does not keep it
    // alive. The AdData travels along because HandOut logs from it after moving the other parts
    // out.
    return WebViewAdParts{service_.weak_from_this(),
                          NewIdentifier(),
                          ad->localHostAssetUrl().value_or(""),
                          ad->localContentAssetUrl().value_or(""),
                          MakeDisplayedAdInfo(placement, *ad),
                          ad};
}

}  // namespace Talvane::CrossPromo

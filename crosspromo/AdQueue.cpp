/*
 * Picks the next advert to serve for a placement and keeps creative downloads running ahead of it.
 * Adverts enter through Append, prefetch steps hand missing creatives to the download manager, and
 * GetNextReadyQueueElement chooses among those whose local paths have arrived. Both sides share
 * IsServable, so an advert that would not be served is not fetched either. The filter runs with
 * the queue's lock held.
 */
#include "crosspromo/AdQueue.h"

#include <algorithm>

#include "crosspromo/AdData.h"
#include "crosspromo/AdFilterArgs.h"
#include "crosspromo/AssetsDownloadManager.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

AdQueue::AdQueue(std::string placementId, Filter canShowAd,
                 std::shared_ptr<AssetsDownloadManager> downloads)
    : placementId_(std::move(placementId)),
      canShowAd_(std::move(canShowAd)),
      downloads_(std::move(downloads)) {}

void AdQueue::Append(const std::shared_ptr<AdData>& ad) {
    // The owner link is weak because the queue already holds the advert strongly; a shared link
    // back would keep both alive. It is empty unless a shared_ptr owns the queue.
    ad->owner = weak_from_this();
    std::lock_guard lock(queueLock_);
    queue_.push_back(ad);
}

size_t AdQueue::Count() const {
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

int32_t AdQueue::currentAdIndex() const {
    std::lock_guard lock(queueLock_);
    return currentAdIndex_;
}

std::vector<int32_t> AdQueue::notReadyElements() const {
    std::lock_guard lock(queueLock_);
    return notReadyElements_;
}

bool AdQueue::IsServable(const AdData& ad) const {
    if (canShowAd_ && !canShowAd_(ad.FilterArgs())) return false;
    // A creative that failed to download never arrives: the advert is passed over.
    if (downloads_ &&
        (downloads_->HasFailed(ad.remoteContentAssetUrl) ||
         (!ad.remoteHostAssetUrl.empty() && downloads_->HasFailed(ad.remoteHostAssetUrl))))
        return false;
    return true;
}

void AdQueue::StartDownloadingAssets(int32_t adsDownloadedInAdvance) {
    Log::InfoFormat("[CP] Starting assets prewarm for placement {0}", placementId_);
    size_t length = Count();
    // A negative count is raised to 0 before it becomes unsigned, where it would turn huge. With 3
    // adverts, 5 gives 3 steps and -1 gives none.
    size_t steps = std::min<size_t>(std::max(adsDownloadedInAdvance, 0), length);
    for (size_t i = 0; i < steps; ++i) QueueNextAdForDownload();
}

bool AdQueue::QueueNextAdForDownload() {
    if (!downloads_) return false;
    std::lock_guard lock(queueLock_);
    for (const auto& ad : queue_) {
        if (ad->ContentAssetReady() && ad->HostAssetReady()) continue;
        if (!IsServable(*ad)) continue;
        // An address this advert already waits for is on its way: attaching the advert to it
        // again would stop every later step here, and the next adverts would never be fetched.
        auto onItsWay = [&](const std::string& url) {
            return downloads_->IsQueued(url) || downloads_->IsOnItsWayTo(url, ad.get());
        };
        // One step serves one advert but may start two downloads, content first and then host. If
        // both are already on their way, nothing starts here and the search moves to the next
        // advert.
        bool started = false;
        if (!ad->ContentAssetReady() && !onItsWay(ad->remoteContentAssetUrl)) {
            downloads_->QueueAssetDownload(ad->remoteContentAssetUrl, true, ad, PrefetchPriority);
            started = true;
        }
        if (ad->HostAssetReady() || onItsWay(ad->remoteHostAssetUrl)) {
            if (started) return true;
            continue;
        }
        downloads_->QueueAssetDownload(ad->remoteHostAssetUrl, false, ad, PrefetchPriority);
        return true;
    }
    return false;
}

bool AdQueue::IsEligible(const AdData& ad, bool requireHostContent,
                         bool requireAssetContent) const {
    if (requireHostContent && ad.remoteHostAssetUrl.empty()) return false;
    if (requireAssetContent && ad.remoteContentAssetUrl.empty()) return false;
    return IsServable(ad);
}

bool AdQueue::IsReady(const AdData& ad, bool requireHostContent, bool requireAssetContent) const {
    return IsEligible(ad, requireHostContent, requireAssetContent) && ad.ContentAssetReady() &&
           ad.HostAssetReady();
}

// The caller holds queueLock_ and passes an index below the queue's size.
bool AdQueue::IsAdReadyAtIndex(size_t index, bool addToNotReady, bool requireHostContent,
                               bool requireAssetContent) {
    const AdData& ad = *queue_[index];
    if (IsReady(ad, requireHostContent, requireAssetContent)) return true;
    // Only an advert that lacks nothing but its creatives is remembered; a rejected or failed one
    // is skipped without a record.
    if (!addToNotReady || !IsEligible(ad, requireHostContent, requireAssetContent)) return false;
    // Recorded once: asking again while it is still missing must not grow the list.
    auto i = static_cast<int32_t>(index);
    if (std::find(notReadyElements_.begin(), notReadyElements_.end(), i) == notReadyElements_.end())
        notReadyElements_.push_back(i);
    return false;
}

std::shared_ptr<AdData> AdQueue::GetNextReadyQueueElement(bool requireHostContent,
                                                          bool requireAssetContent) {
    std::lock_guard lock(queueLock_);
    const size_t length = queue_.size();
    if (length == 0) return nullptr;
    // Until a first advert is ready, the scan records nothing and leaves the read position alone,
    // so early calls do not mark the whole queue as passed over. Once set, the flag stays set and
    // the scan is not repeated.
    if (!isAnyAdReady_) {
        for (size_t i = 0; i < length && !isAnyAdReady_; ++i)
            isAnyAdReady_ = IsAdReadyAtIndex(i, false, requireHostContent, requireAssetContent);
        if (!isAnyAdReady_) return nullptr;
    }
    // Advance increments without wrapping: with 3 adverts, position 2 becomes 3 and is brought
    // back to 0 here.
    if (currentAdIndex_ < 0 || static_cast<size_t>(currentAdIndex_) >= length) currentAdIndex_ = 0;
    for (auto it = notReadyElements_.begin(); it != notReadyElements_.end(); ++it) {
        size_t index = static_cast<size_t>(*it);
        if (index < length &&
            IsAdReadyAtIndex(index, false, requireHostContent, requireAssetContent)) {
            // The index was copied out beforehand, since erasing invalidates the iterator.
            notReadyElements_.erase(it);
            return queue_[index];
        }
    }
    // At most one full turn. With 3 adverts, position 1 still downloading and 2 ready, 1 is
    // recorded, the position moves to 2 and that advert is returned. Recorded positions are
    // skipped because the loop above has just found them not ready.
    for (size_t looked = 0; looked < length; ++looked) {
        const int32_t index = currentAdIndex_;
        bool passedOver = std::find(notReadyElements_.begin(), notReadyElements_.end(), index) !=
                          notReadyElements_.end();
        if (!passedOver && IsAdReadyAtIndex(static_cast<size_t>(index), true, requireHostContent,
                                            requireAssetContent))
            return queue_[static_cast<size_t>(index)];
        currentAdIndex_ = (currentAdIndex_ + 1) % static_cast<int32_t>(length);
    }
    return nullptr;
}

bool AdQueue::HasReadyElement(bool requireHostContent, bool requireAssetContent) const {
    std::lock_guard lock(queueLock_);
    for (const auto& ad : queue_)
        if (IsReady(*ad, requireHostContent, requireAssetContent)) return true;
    return false;
}

void AdQueue::Advance() {
    {
        std::lock_guard lock(queueLock_);
        ++currentAdIndex_;
    }
    QueueNextAdForDownload();
}

}  // namespace Talvane::CrossPromo

#pragma once
// The adverts of one placement, in waterfall order, and which of them are ready to serve.
//
// Adverts are served in turn from a rotating read position; an advert passed over because its
// creatives were missing is remembered and served first once they arrive. Adverts the filter
// rejects, and adverts whose creative could not be downloaded, are never fetched or served.
// Asking does not move the read position: the same advert comes back until Advance.
//
// Thread-safe: the queue's lock guards its list, read position and passed-over list; it is
// recursive because fetching may report back into the queue from inside the download manager
// on the same thread. Lock order: this lock, then the download manager's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Talvane::CrossPromo {

class AdData;
class AssetsDownloadManager;
struct AdFilterArgs;

class AdQueue : public std::enable_shared_from_this<AdQueue> {
public:
    using Filter = std::function<bool(const AdFilterArgs&)>;
    // Priority of a prefetch download.
    static constexpr float PrefetchPriority = 2.0f;

    AdQueue(std::string placementId, Filter canShowAd,
            std::shared_ptr<AssetsDownloadManager> downloads);

    const std::string& placementId() const { return placementId_; }
    // Adds an advert at the end and makes this queue its owner.
    void Append(const std::shared_ptr<AdData>& ad);
    size_t Count() const;

    // Runs the prefetch step min(adsDownloadedInAdvance, length) times.
    void StartDownloadingAssets(int32_t adsDownloadedInAdvance);
    // Starts the downloads of the first advert, in queue order, that still needs creatives;
    // false when nothing was started.
    bool QueueNextAdForDownload();
    // The advert to serve (see above), or null when none is ready.
    std::shared_ptr<AdData> GetNextReadyQueueElement(bool requireHostContent,
                                                     bool requireAssetContent);
    // Some advert is ready with the given creatives; changes nothing.
    bool HasReadyElement(bool requireHostContent, bool requireAssetContent) const;
    // Moves the read position on by one and fetches further.
    void Advance();

    int32_t currentAdIndex() const;
    std::vector<int32_t> notReadyElements() const;

private:
    bool IsServable(const AdData& ad) const;
    bool IsAdReadyAtIndex(size_t index, bool addToNotReady, bool requireHostContent,
                          bool requireAssetContent);
    bool IsEligible(const AdData& ad, bool requireHostContent, bool requireAssetContent) const;
    bool IsReady(const AdData& ad, bool requireHostContent, bool requireAssetContent) const;

    const std::string placementId_;
    const Filter canShowAd_;
    const std::shared_ptr<AssetsDownloadManager> downloads_;
    mutable std::recursive_mutex queueLock_;
    std::vector<std::shared_ptr<AdData>> queue_;
    int32_t currentAdIndex_ = 0;
    std::vector<int32_t> notReadyElements_;
    bool isAnyAdReady_ = false;
};

}  // namespace Talvane::CrossPromo

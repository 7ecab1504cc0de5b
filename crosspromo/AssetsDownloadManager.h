#pragma once
// Fetches the creatives of own adverts ahead of need: one request per address, waiting
// requests served by priority (smallest first), at most MaximumActiveDownloads at once. When a
// download completes, its local path is written into every advert waiting for it.
//
// The files come from a downloader (the assets service's temporary resources, set by the cross
// promotion service); without one, a started request goes nowhere. A failed download stays
// failed for the run: the adverts needing it are skipped by their queues, which are told to
// fetch their next advert instead.
//
// Any thread may queue. Lock order: an advert queue's lock, then this manager's. Completion
// callbacks may come synchronously from inside the downloader; they take this manager's lock
// themselves, so the downloader is never called with it held.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "crosspromo/AssetRequest.h"
#include "crosspromo/PriorityQueue.h"

namespace Talvane::CrossPromo {

class AdData;

class AssetsDownloadManager : public std::enable_shared_from_this<AssetsDownloadManager> {
public:
    using Succeeded = std::function<void(const std::string& localPath)>;
    using Failed = std::function<void(const std::string& error)>;
    // Starts fetching `url`; exactly one of the callbacks follows, later or at once. False when
    // there is nothing to fetch with (no callback will come).
    using Downloader = std::function<bool(const std::string& url, Succeeded, Failed)>;

    AssetsDownloadManager() = default;
    static std::shared_ptr<AssetsDownloadManager> Create() {
        return std::make_shared<AssetsDownloadManager>();
    }

    void SetDownloader(Downloader downloader);

    int32_t MaximumActiveDownloads() const { return maximumActiveDownloads_.load(); }
    void SetMaximumActiveDownloads(int32_t value);
    int32_t ActiveDownloads() const { return activeDownloads_.load(); }

    // A request for exactly this address is waiting (not yet downloading).
    bool IsQueued(const std::string& assetUrl) const;
    // `element` is waiting for this address already (its request is queued or downloading).
    bool IsOnItsWayTo(const std::string& assetUrl, const AdData* element) const;
    // The download of this address failed.
    bool HasFailed(const std::string& assetUrl) const;
    // The address's waiting priority; none when it is not waiting.
    std::optional<float> QueuedPriority(const std::string& assetUrl) const;

    // Attaches `element` to the address's request, creating and queueing it when new; a
    // request already waiting becomes more urgent (half the smaller of the two priorities).
    // A finished request writes its path into the element at once.
    void QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                            const std::shared_ptr<AdData>& element, float priority);
    // Empties the waiting queue; downloads under way go on.
    void StopAllDownloads();

private:
    void StartNextDownload();
    void OnDownloadSucceeded(const std::string& url, const std::string& localPath);
    void OnDownloadFailed(const std::string& url, const std::string& error);

    mutable std::mutex requestLock_;
    std::unordered_map<std::string, std::shared_ptr<AssetRequest>> requests_;
    PriorityQueue<std::shared_ptr<AssetRequest>> queue_;
    std::atomic<int32_t> activeDownloads_{0};
    std::atomic<int32_t> maximumActiveDownloads_{3};
    Downloader downloader_;
};

}  // namespace Talvane::CrossPromo

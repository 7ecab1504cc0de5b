/*
 * Downloads each creative address once and shares the result among the adverts that asked for it.
 * QueueAssetDownload attaches an advert to the address's request, StartNextDownload passes the
 * most urgent waiting request to the downloader when a slot is free, and the completion handlers
 * record the outcome, release the slot and start another. The map keeps finished and failed
 * requests too, while the queue holds just the waiting ones. The mutex is not recursive, so a
 * locked block must end before anything that locks again is called.
 */
#include "crosspromo/AssetsDownloadManager.h"

#include <vector>

#include "crosspromo/AdData.h"
#include "crosspromo/AdQueue.h"
#include "engine/core/EventLog.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

namespace {
void WritePath(AdData& element, bool isContent, const std::string& path) {
    if (isContent)
        element.SetLocalContentAssetUrl(path);
    else
        element.SetLocalHostAssetUrl(path);
}
}  // namespace

void AssetsDownloadManager::SetDownloader(Downloader downloader) {
    std::lock_guard lock(requestLock_);
    downloader_ = std::move(downloader);
}

void AssetsDownloadManager::SetMaximumActiveDownloads(int32_t value) {
    // A lowered limit stops no download under way; new ones are held back until the active count
    // has fallen below it.
    maximumActiveDownloads_.store(value);
    StartNextDownload();
}

bool AssetsDownloadManager::IsQueued(const std::string& assetUrl) const {
    std::lock_guard lock(requestLock_);
    auto found = requests_.find(assetUrl);
    return found != requests_.end() && queue_.Contains(found->second);
}

bool AssetsDownloadManager::IsOnItsWayTo(const std::string& assetUrl, const AdData* element) const {
    std::lock_guard lock(requestLock_);
    auto found = requests_.find(assetUrl);
    // Finished and failed requests stay in the map with their adverts still listed, so finding the
    // address does not prove that a file is still to come.
    if (found == requests_.end() || found->second->localUrl || found->second->failed) return false;
    for (const auto& waiting : found->second->elements)
        if (waiting.get() == element) return true;
    return false;
}

bool AssetsDownloadManager::HasFailed(const std::string& assetUrl) const {
    std::lock_guard lock(requestLock_);
    auto found = requests_.find(assetUrl);
    return found != requests_.end() && found->second->failed;
}

std::optional<float> AssetsDownloadManager::QueuedPriority(const std::string& assetUrl) const {
    std::lock_guard lock(requestLock_);
    auto found = requests_.find(assetUrl);
    if (found == requests_.end()) return std::nullopt;
    return queue_.GetPriority(found->second);
}

void AssetsDownloadManager::QueueAssetDownload(const std::string& remoteUrl, bool isContent,
                                               const std::shared_ptr<AdData>& element,
                                               float priority) {
    {
        std::lock_guard lock(requestLock_);
        auto found = requests_.find(remoteUrl);
        if (found != requests_.end()) {
            AssetRequest& request = *found->second;
            request.elements.push_back(element);
            if (request.localUrl) {
                WritePath(*element, isContent, *request.localUrl);
            } else if (!request.isBeingDownloaded) {
                // A smaller value is served sooner. Waiting at 4, another advert at 10 gives
                // min(2, 5) = 2, and one at 1 gives min(2, 0.5) = 0.5. A request already handed to
                // the downloader, even one that has since failed, just gains the advert and is not
                // queued again.
                if (auto current = queue_.GetPriority(found->second))
                    queue_.UpdatePriority(found->second,
                                          std::min(*current * 0.5f, priority * 0.5f));
            }
        } else {
            auto request = std::make_shared<AssetRequest>();
            request->remoteUrl = remoteUrl;
            request->isContent = isContent;
            request->elements.push_back(element);
            requests_.emplace(remoteUrl, request);
            queue_.Enqueue(request, priority);
        }
    }
    StartNextDownload();
}

void AssetsDownloadManager::StopAllDownloads() {
    std::lock_guard lock(requestLock_);
    queue_.Clear();
}

void AssetsDownloadManager::StartNextDownload() {
    std::shared_ptr<AssetRequest> request;
    Downloader downloader;
    {
        std::lock_guard lock(requestLock_);
        // The test and the increment share one locked block, so two threads cannot both take the
        // last slot. The same lock makes the dequeue below certain to find an element.
        if (activeDownloads_.load() >= maximumActiveDownloads_.load() || queue_.Count() == 0)
            return;
        ++activeDownloads_;
        request = *queue_.Dequeue();
        request->isBeingDownloaded = true;
        downloader = downloader_;
    }
    if (!downloader) return;
    // The callbacks hold the manager weakly: one that arrives after its destruction does nothing.
    // This needs the manager to be owned by a shared pointer, as Create makes it.
    std::weak_ptr<AssetsDownloadManager> weak = weak_from_this();
    const std::string url = request->remoteUrl;
    downloader(
        url,
        [weak, url](const std::string& localPath) {
            if (auto self = weak.lock()) self->OnDownloadSucceeded(url, localPath);
        },
        [weak, url](const std::string& error) {
            if (auto self = weak.lock()) self->OnDownloadFailed(url, error);
        });
}

void AssetsDownloadManager::OnDownloadSucceeded(const std::string& url,
                                                const std::string& localPath) {
    Log::InfoFormat("[CP] Received asset {0} {1}", url, localPath);
    bool known = false;
    {
        std::lock_guard lock(requestLock_);
        if (auto found = requests_.find(url); found != requests_.end()) {
            known = true;
            AssetRequest& request = *found->second;
            // Kept on the request as well as written to the adverts, so an advert attached later
            // gets the path without another download.
            request.localUrl = localPath;
            for (const auto& element : request.elements)
                WritePath(*element, request.isContent, localPath);
        }
    }
    if (known)
        Engine::EventLog::Write("cp_creative_downloaded", {{"url", url}, {"path", localPath}});
    else
        Log::WarningFormat("[CP] Could not find matching request for url {0}", url);
    // The slot is released first; with a limit of 3 and three downloads active, StartNextDownload
    // would otherwise return at once.
    --activeDownloads_;
    StartNextDownload();
}

void AssetsDownloadManager::OnDownloadFailed(const std::string& url, const std::string& error) {
    // Released before the queues are told, so that a download they ask for can use this slot.
    --activeDownloads_;
    Log::ErrorFormat("[CP] Could not download asset {0}", url);
    Engine::EventLog::Write("cp_creative_failed", {{"url", url}, {"error", error}});
    std::vector<std::shared_ptr<AdQueue>> queues;
    {
        std::lock_guard lock(requestLock_);
        if (auto found = requests_.find(url); found != requests_.end()) {
            // Set before the queues are told, so HasFailed already answers true when they choose
            // their next advert.
            found->second->failed = true;
            for (const auto& element : found->second->elements)
                if (auto queue = element->owner.lock()) queues.push_back(queue);
        }
    }
    // The queues that were waiting for it fetch their next advert in its place. Outside this
    // manager's lock: a queue takes its own lock first.
    for (const auto& queue : queues) queue->QueueNextAdForDownload();
    StartNextDownload();
}

}  // namespace Talvane::CrossPromo

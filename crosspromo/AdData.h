#pragma once
// One queued advert. The local creative paths are written by the download manager (from its
// completion path) while the queue reads them under its own lock, so they have a lock of
// their own.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crosspromo/AdFilterArgs.h"
#include "crosspromo/WaterfallEntry.h"

namespace Talvane::CrossPromo {

class AdQueue;

class AdData {
public:
    AdData() = default;
    // Null when the entry has no "video" content asset: the content creative is required.
    static std::shared_ptr<AdData> FromEntry(const WaterfallEntry& entry);

    std::string internalIdentifier;
    std::string name;
    std::string remoteHostAssetUrl;
    std::string remoteContentAssetUrl;
    std::string impressionUrl;
    std::string clickUrl;
    std::string creationId;
    std::string mediaType;
    // The queue the advert belongs to: told to fetch further when a creative of this advert
    // cannot be had.
    std::weak_ptr<AdQueue> owner;

    std::optional<std::string> localContentAssetUrl() const;
    std::optional<std::string> localHostAssetUrl() const;
    void SetLocalContentAssetUrl(std::string path);
    void SetLocalHostAssetUrl(std::string path);

    bool HostAssetReady() const;
    bool ContentAssetReady() const;

    // bundleId and numericId are the app's identifier, name its display name.
    AdFilterArgs FilterArgs() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> localContentAssetUrl_;
    std::optional<std::string> localHostAssetUrl_;
};

}  // namespace Talvane::CrossPromo

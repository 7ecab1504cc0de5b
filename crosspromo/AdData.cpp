/*
 * Builds an advert from a waterfall entry and tracks which of its creatives have a local path.
 * FromEntry fills the descriptive fields and leaves both local paths unset; storing a path later
 * is what turns the matching readiness check true. The getters return copies made under the lock,
 * so a caller's string survives another thread storing a new path.
 */
#include "crosspromo/AdData.h"

namespace Talvane::CrossPromo {

std::shared_ptr<AdData> AdData::FromEntry(const WaterfallEntry& entry) {
    auto video = entry.contentAssetsUrl.find("video");
    if (video == entry.contentAssetsUrl.end() || video->second.empty()) return nullptr;
    auto data = std::make_shared<AdData>();
    data->internalIdentifier = entry.internalId;
    data->name = entry.displayName;
    data->remoteHostAssetUrl = entry.hostAssetUrl;
    data->remoteContentAssetUrl = video->second;
    data->impressionUrl = entry.impressionUrl;
    data->clickUrl = entry.clickUrl;
    data->creationId = entry.creationId;
    data->mediaType = entry.mediaType;
    return data;
}

std::optional<std::string> AdData::localContentAssetUrl() const {
    std::lock_guard lock(mutex_);
    return localContentAssetUrl_;
}

std::optional<std::string> AdData::localHostAssetUrl() const {
    std::lock_guard lock(mutex_);
    return localHostAssetUrl_;
}

void AdData::SetLocalContentAssetUrl(std::string path) {
    std::lock_guard lock(mutex_);
    localContentAssetUrl_ = std::move(path);
}

void AdData::SetLocalHostAssetUrl(std::string path) {
    std::lock_guard lock(mutex_);
    localHostAssetUrl_ = std::move(path);
}

// An advert without a host address has nothing to wait for, so it is ready with no local path.
bool AdData::HostAssetReady() const {
    std::lock_guard lock(mutex_);
    return remoteHostAssetUrl.empty() || localHostAssetUrl_.has_value();
}

bool AdData::ContentAssetReady() const {
    std::lock_guard lock(mutex_);
    return remoteContentAssetUrl.empty() || localContentAssetUrl_.has_value();
}

// The advertising identifier and idfv stay unset, so a filter must cope with their absence.
AdFilterArgs AdData::FilterArgs() const {
    AdFilterArgs args;
    args.bundleId = internalIdentifier;
    args.numericId = internalIdentifier;
    args.name = name;
    return args;
}

}  // namespace Talvane::CrossPromo

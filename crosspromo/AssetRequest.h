#pragma once
// The download of one creative address, shared by every advert that needs it. Guarded by the
// download manager's lock.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Talvane::CrossPromo {

class AdData;

struct AssetRequest {
    std::string remoteUrl;
    // The local file once downloaded.
    std::optional<std::string> localUrl;
    // A content creative (video) rather than a host page.
    bool isContent = false;
    // Left the waiting queue.
    bool isBeingDownloaded = false;
    // The download failed: adverts needing this address are passed over for the rest of the
    // run instead of waiting for a download that will never finish.
    bool failed = false;
    // The adverts waiting for this address (one advert may be here more than once).
    std::vector<std::shared_ptr<AdData>> elements;
};

}  // namespace Talvane::CrossPromo

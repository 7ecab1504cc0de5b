#pragma once
// One advert of a waterfall, as a source delivers it.

#include <map>
#include <string>

namespace Talvane::CrossPromo {

struct WaterfallEntry {
    // The promoted app's store identifier (its package name here); what the filter tests.
    std::string internalId;
    std::string targetPlacement;
    // The host creative: the HTML page the web views load.
    std::string hostAssetUrl;
    // Asset kind to address; "video" is the content creative.
    std::map<std::string, std::string> contentAssetsUrl;
    std::string impressionUrl;
    // The tracking link that redirects to the store.
    std::string clickUrl;
    std::string displayName;
    std::string creationId;
    std::string mediaType;
};

}  // namespace Talvane::CrossPromo

#pragma once
// The assets service's settings: the "CoreAssets" node of the configuration document.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/config/AssetsResource.h"
#include "assets/config/AssetsServerConfig.h"
#include "foundation/config/ConfigNode.h"

namespace Talvane::Assets::Config {

class AssetsConfigNode : public Talvane::Config::ConfigNode {
public:
    static constexpr const char* ConfigKey = "CoreAssets";
    static constexpr const char* DefaultNodeFileName = "Assets Config Node";

    int32_t timeout = 60000;  // milliseconds without progress before a download fails
    int32_t temporaryResourcesRetention = 7;  // days a temporary file may stay unused
    AssetsServerConfig serverConfig;
    std::vector<AssetsResource> resources;

    std::string Key() const override { return ConfigKey; }

    // The retention as a time span, worked out once.
    std::chrono::seconds TemporaryResourcesRetentionTimeSpan();
    // The first resource named exactly `resourceName`; ArgumentException when none is.
    const AssetsResource& FindResource(const std::string& resourceName) const;

    void OnContentExternallyUpdated() override { temporaryResourcesRetentionTimeSpan.reset(); }

    TALVANE_CONFIG_NODE_FIELDS(AssetsConfigNode, timeout, temporaryResourcesRetention, serverConfig,
                               resources)

private:
    std::optional<std::chrono::seconds> temporaryResourcesRetentionTimeSpan;
};

// The node's older name.
class AssetsConfig : public AssetsConfigNode {};

}  // namespace Talvane::Assets::Config

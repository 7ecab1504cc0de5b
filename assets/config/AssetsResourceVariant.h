#pragma once
// One downloadable file of a configured resource (a resource without variants has one unnamed
// variant, its default).
//
// Which request is downloading a variant right now is kept by the assets service under the
// resource's and the variant's names, not here: the configuration node can be read again in
// place (a patch), which replaces these records.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "assets/config/AssetsServerConfig.h"

namespace Talvane::Assets::Config {

class AssetsResourceVariant {
public:
    std::string identifier;    // empty for a resource's only variant
    std::string resourceName;  // the asset bundle's name inside the file
    uint32_t requiredVersion = 1;
    std::string serverRelativePath;
    AssetsServerConfig customServerConfig;  // used when its url is not empty
    std::string streamingAssetsPath;        // a copy shipped with the application
    uint32_t versionInStreamingAssets = 1;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AssetsResourceVariant, identifier, resourceName,
                                                requiredVersion, serverRelativePath,
                                                customServerConfig, streamingAssetsPath,
                                                versionInStreamingAssets)
};

}  // namespace Talvane::Assets::Config

#pragma once
// A server of configured resources.

#include <string>

#include <nlohmann/json.hpp>

namespace Talvane::Assets::Config {

class AssetsServerConfig {
public:
    std::string url;  // base address; resources are at url + "/" + their relative path

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AssetsServerConfig, url)
};

}  // namespace Talvane::Assets::Config

#pragma once
// The "diagnostics" node: whether framework misuse throws (development) or is logged (release).

#include "foundation/config/ConfigNode.h"

namespace Talvane {

class DiagnosticsConfig : public Config::ConfigNode {
public:
    static constexpr const char* ConfigKey = "diagnostics";
    static constexpr const char* DefaultNodeFileName = "Diagnostics Config Node";

    bool throwExceptions = false;

    std::string Key() const override { return ConfigKey; }
    TALVANE_CONFIG_NODE_FIELDS(DiagnosticsConfig, throwExceptions)
};

}  // namespace Talvane

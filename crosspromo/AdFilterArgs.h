#pragma once
// What the advert filter is asked about.

#include <optional>
#include <string>

namespace Talvane::CrossPromo {

struct AdFilterArgs {
    std::optional<std::string> bundleId;
    std::optional<std::string> numericId;
    std::optional<std::string> advertisingIdentifier;
    std::optional<std::string> idfv;
    std::optional<std::string> name;
};

}  // namespace Talvane::CrossPromo

#pragma once
// A configured resource: an asset bundle or an image the application downloads, with its
// variants ("hd", "sd"...) or one default variant.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/config/AssetsResourceVariant.h"

namespace Talvane::Assets::Config {

class AssetsResource {
public:
    std::string identifier;
    AssetsResourceVariant defaultVariant;  // used when there are no variants
    std::vector<AssetsResourceVariant> variants;

    bool HasVariants() const { return !variants.empty(); }
    // Without variants the default one; otherwise the first variant, in list order, named in
    // the assets service's default variants. ArgumentException when none is.
    const AssetsResourceVariant& GetVariant() const;
    const AssetsResourceVariant& GetVariant(const std::vector<std::string>& defaultVariants) const;
    // The variant named exactly `variantIdentifier`; ArgumentException when there is none.
    const AssetsResourceVariant& GetVariant(const std::string& variantIdentifier) const;
    // The variants, or the default one alone.
    std::vector<AssetsResourceVariant> GetVariants() const;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(AssetsResource, identifier, defaultVariant,
                                                variants)
};

}  // namespace Talvane::Assets::Config

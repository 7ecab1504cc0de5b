/*
 * Picks the variant of a resource to use, either by the service's default names or by an exact
 * name, and throws when nothing matches.
 */
#include "assets/config/AssetsResource.h"

#include <algorithm>

#include "assets/IAssetsService.h"
#include "foundation/core/Core.h"
#include "foundation/core/Exceptions.h"

namespace Talvane::Assets::Config {

const AssetsResourceVariant& AssetsResource::GetVariant() const {
    if (!HasVariants()) return defaultVariant;
    // Without a service the list of names is empty, so a resource that has variants throws.
    auto* service = ::Core::GetService<IAssetsService>();
    static const std::vector<std::string> none;
    return GetVariant(service ? service->GetDefaultVariants() : none);
}

const AssetsResourceVariant& AssetsResource::GetVariant(
    const std::vector<std::string>& defaultVariants) const {
    if (!HasVariants()) return defaultVariant;
    // The resource's own order decides, not the order of the names: variants hd, sd with defaults
    // sd, hd give hd.
    for (const auto& v : variants)
        if (std::find(defaultVariants.begin(), defaultVariants.end(), v.identifier) !=
            defaultVariants.end())
            return v;
    throw ArgumentException("Resource with identifier \"" + identifier +
                            "\" contains at least one variant. None from default variants were "
                            "found. Use GetVariant with variantName instead.");
}

const AssetsResourceVariant& AssetsResource::GetVariant(
    const std::string& variantIdentifier) const {
    // The default variant is not searched, so a resource without variants throws for any name.
    for (const auto& v : variants)
        if (v.identifier == variantIdentifier) return v;
    throw ArgumentException("Variant with identifier \"" + variantIdentifier +
                            "\" does not exist in \"" + identifier + "\" resource.");
}

// Returns copies, unlike the GetVariant overloads.
std::vector<AssetsResourceVariant> AssetsResource::GetVariants() const {
    if (HasVariants()) return variants;
    return {defaultVariant};
}

}  // namespace Talvane::Assets::Config

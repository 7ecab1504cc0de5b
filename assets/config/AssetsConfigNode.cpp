/*
 * Works out the cached retention span and looks up configured resources by name.
 */
#include "assets/config/AssetsConfigNode.h"

#include "foundation/core/Exceptions.h"

namespace Talvane::Assets::Config {

std::chrono::seconds AssetsConfigNode::TemporaryResourcesRetentionTimeSpan() {
    // Widened to 64 bits before multiplying; 7 days gives 604800 seconds.
    if (!temporaryResourcesRetentionTimeSpan)
        temporaryResourcesRetentionTimeSpan =
            std::chrono::seconds(int64_t(temporaryResourcesRetention) * 24 * 60 * 60);
    return *temporaryResourcesRetentionTimeSpan;
}

// The result refers into `resources`, so it must not be kept across a change to that list.
const AssetsResource& AssetsConfigNode::FindResource(const std::string& resourceName) const {
    for (const auto& r : resources)
        if (r.identifier == resourceName) return r;
    throw ArgumentException("Could not find resource named \"" + resourceName +
                            "\" in Assets config.");
}

}  // namespace Talvane::Assets::Config

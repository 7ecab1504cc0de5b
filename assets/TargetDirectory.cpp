/*
 * Maps a folder selector and a path to a full path, joining the two with a slash after dropping
 * the path's leading slashes.
 */
#include "assets/TargetDirectory.h"

#include "engine/io/Paths.h"

namespace Talvane {

std::string ResolvePath(const std::string& relativePath, TargetDirectory directory) {
    // With folder "/data", both "a.png" and "//a.png" give "/data/a.png"; an empty or all-slash
    // path gives "/data/".
    auto join = [&](const std::string& folder) {
        size_t start = relativePath.find_first_not_of('/');
        return folder + "/" + (start == std::string::npos ? "" : relativePath.substr(start));
    };
    switch (directory) {
        case TargetDirectory::Global:
            return relativePath;
        case TargetDirectory::DataPath:
            return join(Engine::Paths::dataPath());
        case TargetDirectory::PersistentDataPath:
            return join(Engine::Paths::persistentDataPath());
        case TargetDirectory::Cache:
            return join(Engine::Paths::temporaryCachePath());
        case TargetDirectory::StreamingAssets:
            return join(Engine::Paths::streamingAssetsPath());
    }
    // Reached for a value outside the enumerators, which is treated like Global.
    return relativePath;
}

}  // namespace Talvane

#pragma once
// The framework's folder selector: which folder a relative path is relative to.

#include <string>

namespace Talvane {

enum class TargetDirectory {
    Global = 0,              // the path is absolute
    DataPath = 1,            // the application's data folder
    PersistentDataPath = 2,  // the writable folder that survives restarts (the asset cache)
    Cache = 3,               // the temporary cache folder
    StreamingAssets = 4,     // files shipped read-only with the application
};

// `relativePath` joined to the folder `directory` names (as it is for Global).
std::string ResolvePath(const std::string& relativePath, TargetDirectory directory);

}  // namespace Talvane

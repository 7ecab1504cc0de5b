#pragma once
// The folders the game reads and writes. All are absolute; the writable ones are created on
// first use. Any thread: each answer is a copy, so a later Set cannot change it under the
// caller.

#include <string>

namespace Engine {

class Paths {
public:
    // content/ (read-only data shipped with the game).
    static std::string dataPath();
    // An empty path restores the default.
    static void SetDataPath(std::string path);
    // content/StreamingAssets: files shipped as they are.
    static std::string streamingAssetsPath();
    // $XDG_DATA_HOME/billow (or ~/.local/share/billow), unless --data-dir set another.
    static std::string persistentDataPath();
    static void SetPersistentDataPath(std::string path);
    // A cache folder that may be emptied between runs: $XDG_CACHE_HOME/billow (or
    // ~/.cache/billow); with a persistent data path set (--data-dir), its "Cache" subfolder.
    static std::string temporaryCachePath();
    static void SetTemporaryCachePath(std::string path);
};

}  // namespace Engine

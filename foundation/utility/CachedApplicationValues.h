#pragma once
// The engine's folders and launch mode, copied once on the main thread at start-up so that
// any thread may read them afterwards.

#include <string>

namespace Talvane::Utility {

class CachedApplicationValues {
public:
    // Main thread, before anything reads the values.
    static void CacheRuntimeValues();

    static const std::string& DataPath() { return dataPath_; }
    static const std::string& PersistentDataPath() { return persistentDataPath_; }
    static const std::string& TemporaryCachePath() { return temporaryCachePath_; }
    static const std::string& StreamingAssetsPath() { return streamingAssetsPath_; }
    static bool IsBatchMode() { return isBatchMode_; }

private:
    static inline std::string dataPath_;
    static inline std::string persistentDataPath_;
    static inline std::string temporaryCachePath_;
    static inline std::string streamingAssetsPath_;
    static inline bool isBatchMode_ = false;
};

}  // namespace Talvane::Utility

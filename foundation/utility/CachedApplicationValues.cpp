/*
 * Copies the engine's paths and batch-mode flag into plain static members; no lock guards them, so
 * the call must finish before other threads read.
 */
#include "foundation/utility/CachedApplicationValues.h"

#include "engine/io/Application.h"
#include "engine/io/Paths.h"

namespace Talvane::Utility {

void CachedApplicationValues::CacheRuntimeValues() {
    dataPath_ = Engine::Paths::dataPath();
    persistentDataPath_ = Engine::Paths::persistentDataPath();
    temporaryCachePath_ = Engine::Paths::temporaryCachePath();
    streamingAssetsPath_ = Engine::Paths::streamingAssetsPath();
    isBatchMode_ = Engine::Application::isBatchMode();
}

}  // namespace Talvane::Utility

#pragma once
// The build list: index 0 the start-up scene, then "UI" and "SampleScene", read from the
// scene files in content/scenes.

#include <vector>

#include "engine/core/SceneManager.h"

namespace App {

class StartupScenes {
public:
    // Installs the scene file loader; files are read from Paths::dataPath() (--content).
    static void Install();
    static std::vector<Engine::BuildListEntry> BuildList();
};

}  // namespace App

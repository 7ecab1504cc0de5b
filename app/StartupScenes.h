#pragma once
// The build list: index 0 the start-up scene, then "UI" and "SampleScene".

#include <vector>

#include "engine/core/SceneManager.h"

namespace App {

class StartupScenes {
public:
    static std::vector<Engine::BuildListEntry> BuildList();
};

}  // namespace App

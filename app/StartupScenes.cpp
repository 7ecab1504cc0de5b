/*
 * Installs the scene loader and gives the build list, with a log record for each scene load.
 */
#include "app/StartupScenes.h"

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/SceneFile.h"

namespace App {
namespace {
using namespace Engine;

void LogLoaded(Scene* scene, LoadSceneMode) {
    EventLog::Write("scene_loaded", {{"scene", scene->name()}, {"index", scene->buildIndex()}});
}

}  // namespace

void StartupScenes::Install() {
    SceneFile::InstallSceneLoader();
}

std::vector<BuildListEntry> StartupScenes::BuildList() {
    // The static connection is made on the first call only, so calling BuildList again adds no
    // second record per load. It lasts until the program ends.
    static ScopedConnection logLoads = SceneManager::sceneLoaded().Add(LogLoaded);
    return {
        {"Startup", "scenes/Startup.scene.json", nullptr},
        {"UI", "scenes/UI.scene.json", nullptr},
        {"SampleScene", "scenes/SampleScene.scene.json", nullptr},
    };
}

}  // namespace App

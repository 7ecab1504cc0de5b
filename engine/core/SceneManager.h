#pragma once
// Scene loading. Loads and unloads are queued and carried out in the frame's scene phase,
// so code that asks for one in an Update sees the change the next frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Scene.h"

namespace Engine {

enum class LoadSceneMode { Single, Additive };

// Builds a scene's objects; called once when the scene is activated.
using SceneBuilder = std::function<void(Scene&)>;
// Reads a scene file and returns its builder; throws ContentError on a malformed file.
using SceneFileLoader = std::function<SceneBuilder(const std::string& path)>;

struct BuildListEntry {
    std::string name;
    std::string path;      // content file, read through the file loader
    SceneBuilder builder;  // or objects made in code (tests, placeholders)
};

class SceneManager {
public:
    static void SetBuildList(std::vector<BuildListEntry> entries);
    static const std::vector<BuildListEntry>& BuildList();
    static void SetFileLoader(SceneFileLoader loader);

    // Queues a load; the returned operation completes in a later scene phase.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(
        std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(
        int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    // Same as the async form; the scene appears in this frame's scene phase.
    static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static void LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);
    static Scene* GetSceneByBuildIndex(int buildIndex);
    // Loaded scenes, in load order, without the persistent scene.
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    // The scene of objects kept across single loads.
    static Scene* PersistentScene();
    // Every loaded scene including the persistent one (for searches).
    static std::vector<Scene*> AllScenes();

    // Raised after a scene is activated and after one is unloaded.
    static Event<Scene*, LoadSceneMode>& sceneLoaded();
    static Event<Scene*>& sceneUnloaded();

    // Frame phase: advances queued operations. Throws ContentError from a malformed file.
    static void ProcessOperations();
    // Destroys every scene, the persistent one too, and drops queued operations.
    static void Reset();
    // A scene created directly (tests and tools), made active when it is the first.
    static Scene* CreateScene(std::string name);
};

}  // namespace Engine

/*
 * Keeps the loaded scenes and a queue of load and unload requests in one shared State. The async
 * calls only append an Operation and return its AsyncOperation; ProcessOperations later works
 * through the queue. There a load passes through Prepare, which finds its builder, and Activate,
 * which creates the scene and runs that builder, while an unload ends in DestroyScene. A load
 * whose activation is held goes back to the queue already prepared.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>
#include <deque>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/Lifecycle.h"

namespace Engine {
namespace {
struct Operation {
    enum class Kind { Load, Unload } kind;
    int buildIndex = -1;
    // Looked up when the unload is carried out, not when it is queued, so an unload can name a
    // scene that a load ahead of it in the queue brings in.
    std::string sceneName;  // unloads
    LoadSceneMode mode = LoadSceneMode::Single;
    std::shared_ptr<AsyncOperation> op;
    SceneBuilder builder;
    // Set once builder is filled, so a load held over several phases does not read its file again.
    bool prepared = false;
};

struct State {
    std::vector<BuildListEntry> buildList;
    SceneFileLoader fileLoader;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded, in load order
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    std::deque<Operation> ops;
    Event<Scene*, LoadSceneMode> loaded;
    Event<Scene*> unloaded;
};
State& S() {
    // Constructed on first use, so it is ready even for calls made during static initialization.
    static State s;
    return s;
}

int IndexOf(std::string_view name) {
    auto& list = S().buildList;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == name) return int(i);
    return -1;
}

void DestroyScene(Scene* scene) {
    auto& scenes = S().scenes;
    auto it = std::find_if(scenes.begin(), scenes.end(),
                           [scene](const auto& s) { return s.get() == scene; });
    if (it == scenes.end()) return;
    std::unique_ptr<Scene> doomed = std::move(*it);
    // The scene leaves the list and stops being active before its objects are destroyed, so an
    // OnDestroy that asks for a scene by name or for the active one does not get the dying one.
    // The first remaining scene takes over as active, or null if none is left.
    scenes.erase(it);
    if (S().active == scene) S().active = scenes.empty() ? nullptr : scenes.front().get();
    doomed.reset();  // runs OnDisable/OnDestroy of every object, then frees them
    S().unloaded.Invoke(scene);
}

void Prepare(Operation& o) {
    const BuildListEntry& entry = S().buildList[o.buildIndex];
    // A builder made in code wins over a path, and an entry with neither gives an empty scene.
    if (entry.builder) {
        o.builder = entry.builder;
    } else if (!entry.path.empty()) {
        if (!S().fileLoader)
            throw ContentError(entry.path, "", "no scene file loader is installed");
        o.builder = S().fileLoader(entry.path);
    } else {
        o.builder = [](Scene&) {};
    }
    o.prepared = true;
    o.op->SetProgress(0.9f);
}

void Activate(Operation& o) {
    State& s = S();
    // Destroys from the newest scene back. The persistent scene is not in this list, so its
    // objects survive. DestroyScene moves active off each scene it frees, so previousActive, read
    // below, does not point at one of them.
    if (o.mode == LoadSceneMode::Single) {
        while (!s.scenes.empty()) DestroyScene(s.scenes.back().get());
    }
    const BuildListEntry& entry = s.buildList[o.buildIndex];
    s.scenes.push_back(std::make_unique<Scene>(entry.name, o.buildIndex));
    Scene* scene = s.scenes.back().get();
    Scene* previousActive = s.active;
    // Objects made while building, and in their Awake, land in the new scene.
    s.active = scene;
    {
        // The scope must close before the steps below, because the new objects are activated when
        // construction ends.
        Lifecycle::ConstructionScope scope;
        o.builder(*scene);
    }
    // Until this point SetActiveScene refuses the new scene.
    scene->SetLoaded(true);
    // An additive load gives the active role back: with Menu active, loading Hud leaves Menu
    // active. If nothing was active, the new scene keeps the role. This comes before the event so
    // that listeners see the final active scene.
    if (o.mode == LoadSceneMode::Additive && previousActive) s.active = previousActive;
    s.loaded.Invoke(scene, o.mode);
    o.op->Complete();
}
}  // namespace

void SceneManager::SetBuildList(std::vector<BuildListEntry> entries) {
    // Queued loads refer to entries by index, so a new list must keep the entries of pending loads
    // at their positions.
    S().buildList = std::move(entries);
}
const std::vector<BuildListEntry>& SceneManager::BuildList() {
    return S().buildList;
}
void SceneManager::SetFileLoader(SceneFileLoader loader) {
    S().fileLoader = std::move(loader);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
    int index = IndexOf(name);
    if (index < 0) {
        Console::LogError("Scene '" + std::string(name) + "' is not in the build list");
        // A routine may co_await this null result, since its awaiter treats a null operation as
        // ready.
        return nullptr;
    }
    return LoadSceneAsync(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || size_t(buildIndex) >= S().buildList.size()) {
        Console::LogError("Scene index " + std::to_string(buildIndex) +
                          " is not in the build list");
        return nullptr;
    }
    Operation o;
    o.kind = Operation::Kind::Load;
    o.buildIndex = buildIndex;
    o.mode = mode;
    o.op = std::make_shared<AsyncOperation>();
    S().ops.push_back(std::move(o));
    return S().ops.back().op;
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    LoadSceneAsync(name, mode);
}
void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    LoadSceneAsync(buildIndex, mode);
}

// The name is not checked here; an unknown one is reported when the operation is processed.
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    Operation o;
    o.kind = Operation::Kind::Unload;
    o.sceneName = std::string(name);
    o.op = std::make_shared<AsyncOperation>();
    S().ops.push_back(std::move(o));
    return S().ops.back().op;
}

void SceneManager::ProcessOperations() {
    State& s = S();
    // Each queued operation advances independently; a held activation does not block the
    // operations behind it. Operations queued while processing wait for the next phase.
    size_t count = s.ops.size();
    // Collects held loads. With A held, B ready and C held, and B's builder queuing D, keep ends
    // as A, C and the queue as D; pushing keep to the front in reverse gives A, C, D.
    std::deque<Operation> keep;
    for (size_t i = 0; i < count; ++i) {
        // Moved out of the queue before any work, since builders and callbacks may queue more
        // operations meanwhile.
        Operation o = std::move(s.ops.front());
        s.ops.pop_front();
        if (o.kind == Operation::Kind::Unload) {
            Scene* scene = GetSceneByName(o.sceneName);
            if (!scene)
                Console::LogWarning("Unload of scene '" + o.sceneName + "' that is not loaded");
            else
                DestroyScene(scene);
            // Completes even when no scene was found, so a routine waiting on the unload goes on.
            o.op->Complete();
            continue;
        }
        if (!o.prepared) Prepare(o);
        if (o.op->allowSceneActivation)
            Activate(o);
        else
            keep.push_back(std::move(o));
    }
    // Held operations go back in front of anything queued meanwhile, in their order.
    for (auto it = keep.rbegin(); it != keep.rend(); ++it) s.ops.push_front(std::move(*it));
}

Scene* SceneManager::GetActiveScene() {
    return S().active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || !scene->isLoaded()) return false;
    S().active = scene;
    return true;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    // If a name is loaded twice, the scene loaded first is returned. The persistent scene is not
    // searched.
    for (auto& s : S().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) {
    for (auto& s : S().scenes)
        if (s->buildIndex() == buildIndex) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() {
    return int(S().scenes.size());
}

Scene* SceneManager::GetSceneAt(int index) {
    auto& scenes = S().scenes;
    return index >= 0 && size_t(index) < scenes.size() ? scenes[index].get() : nullptr;
}

Scene* SceneManager::PersistentScene() {
    auto& p = S().persistent;
    // Created on first request; until then AllScenes leaves it out.
    if (!p) {
        p = std::make_unique<Scene>("DontDestroyOnLoad", -1);
        p->SetLoaded(true);
    }
    return p.get();
}

std::vector<Scene*> SceneManager::AllScenes() {
    std::vector<Scene*> out;
    for (auto& s : S().scenes) out.push_back(s.get());
    if (S().persistent) out.push_back(S().persistent.get());
    return out;
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() {
    return S().loaded;
}
Event<Scene*>& SceneManager::sceneUnloaded() {
    return S().unloaded;
}

void SceneManager::Reset() {
    State& s = S();
    // The queue is dropped first, then scenes go newest first without raising sceneUnloaded, and
    // the persistent scene goes last. The build list, file loader and event listeners stay.
    s.ops.clear();
    while (!s.scenes.empty()) {
        std::unique_ptr<Scene> doomed = std::move(s.scenes.back());
        s.scenes.pop_back();
        s.active = nullptr;
        doomed.reset();
    }
    s.persistent.reset();
    s.active = nullptr;
}

Scene* SceneManager::CreateScene(std::string name) {
    State& s = S();
    // Skips the queue and does not raise sceneLoaded. The build index is -1, as for the persistent
    // scene.
    s.scenes.push_back(std::make_unique<Scene>(std::move(name), -1));
    Scene* scene = s.scenes.back().get();
    scene->SetLoaded(true);
    if (!s.active) s.active = scene;
    return scene;
}

}  // namespace Engine

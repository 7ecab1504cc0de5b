/*
 * Starts the UI and environment scenes loading, then turns a countdown and the progress of the
 * loads into one value each frame. Awake requests both scenes; Update lets the UI scene activate
 * once the release conditions hold and the countdown is over. The conditions, the probe and the
 * two Has flags are static, so they outlive a single loader and tell a restart from the first
 * start. RestartLevel unloads both scenes and loads scene 0 again.
 */
#include "game/SceneLoadManager.h"

#include <utility>

#include "ads/ADManager.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/io/Application.h"
#include "game/GameManager.h"

namespace Game {
namespace {
using namespace Engine;

struct Condition {
    int id;
    std::string name;
    std::function<bool()> holds;
};
// A local static is built on first use, so conditions can be added even while other files
// initialise their globals.
std::vector<Condition>& Conditions() {
    static std::vector<Condition> list;
    return list;
}
int nextConditionId = 1;
std::function<bool()>& RemoteProbe() {
    static std::function<bool()> probe;
    return probe;
}

// An empty list or an empty function counts as holding. The functions run inside the loop, so they
// must not add or remove conditions.
bool AllConditionsHold() {
    for (auto& c : Conditions())
        if (c.holds && !c.holds()) return false;
    return true;
}
}  // namespace

int SceneLoadManager::AddReleaseCondition(std::string name, std::function<bool()> holds) {
    // Ids only go up, even across ResetProcessState, so an old id cannot remove a newer condition.
    const int id = nextConditionId++;
    Conditions().push_back({id, std::move(name), std::move(holds)});
    return id;
}

void SceneLoadManager::RemoveReleaseCondition(int id) {
    auto& list = Conditions();
    std::erase_if(list, [id](const Condition& c) { return c.id == id; });
}

void SceneLoadManager::SetRemoteConfigurationProbe(std::function<bool()> initialized) {
    RemoteProbe() = std::move(initialized);
}

std::vector<std::string> SceneLoadManager::PendingReleaseConditions() {
    std::vector<std::string> out;
    for (auto& c : Conditions())
        if (c.holds && !c.holds()) out.push_back(c.name);
    return out;
}

void SceneLoadManager::ResetProcessState() {
    HasExisted = false;
    HasLoadedUI = false;
    Conditions().clear();
    RemoteProbe() = nullptr;
}

void SceneLoadManager::Awake() {
    if (Application::internetReachability() == NetworkReachability::NotReachable || HasExisted ||
        !Application::isMobilePlatform())
        firebaseTimerDelay = 0.0f;
    // The advert manager made below paces by the game's count of levels won.
    ADManager::SetLevelSource(&GameManager::Level);
    // Has to run before HasExisted is set below, or the first loader would create nothing.
    if (!HasExisted)
        for (auto& prefab : singleLoadSceneObjects)
            if (prefab) Instantiate(prefab);
    // A second loader stops here, before it requests any scene, and its OnDestroy leaves instance_
    // alone.
    if (instance_ && instance_.Get() != this) {
        Console::LogError("Tried to create a second instance of this singleton!", this);
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    HasLoadedUI = false;
    HasExisted = true;
    LoadUIScene();
    LoadEnvironment("SampleScene");
}

void SceneLoadManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void SceneLoadManager::LoadUIScene() {
    if (HasLoadedUI) return;
    // Set before the request, so a failed one is not repeated until the next Awake clears the
    // flag.
    HasLoadedUI = true;
    Console::Log("Load UI Scene");
    auto op = SceneManager::LoadSceneAsync("UI", LoadSceneMode::Additive);
    if (!op) return;
    op->allowSceneActivation = false;
    currentLoadList.push_back(op);
}

void SceneLoadManager::LoadEnvironment(const std::string& sceneName) {
    if (!currentEnvironmentScene.empty()) SceneManager::UnloadSceneAsync(currentEnvironmentScene);
    auto op = SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Additive);
    currentEnvironmentScene = sceneName;
    if (!op) return;
    // The name is captured by copy because the callback can run after this call has returned.
    op->Completed.Add([sceneName](AsyncOperation&) {
        if (Scene* s = SceneManager::GetSceneByName(sceneName)) SceneManager::SetActiveScene(s);
        Console::Log("Environment Loaded!");
    });
    currentLoadList.push_back(op);
}

void SceneLoadManager::Update() {
    // The countdown also runs while conditions are pending, so the two waits overlap.
    firebaseTimerDelay -= Time::deltaTime();
    if (RemoteProbe() && RemoteProbe()()) firebaseTimerDelay = 0.0f;
    // Once the progress reaches 1 this return also keeps load_complete from being written again.
    if (!AllConditionsHold() || currentTotalLoadProgress >= 1.0f) return;
    // Two loads give a total of 4 + 2 = 6. With 1 s left and both loads half done, the sum is 3 +
    // 1 = 4 and the progress 0.67.
    const float total = firebaseTimerDelayMax + float(currentLoadList.size());
    float sum = firebaseTimerDelayMax - firebaseTimerDelay;
    for (auto& op : currentLoadList) {
        sum += op->Progress();
        if (sum >= 0.9f && firebaseTimerDelay <= 0.0f) op->allowSceneActivation = true;
    }
    currentTotalLoadProgress = sum / total;
    if (currentTotalLoadProgress >= 1.0f)
        EventLog::Write("load_complete", {{"progress", currentTotalLoadProgress}});
}

void SceneLoadManager::RestartLevel() {
    StartCoroutine(RestartRoutine());
}

Routine SceneLoadManager::RestartRoutine() {
    co_await SceneManager::UnloadSceneAsync("UI");
    if (!currentEnvironmentScene.empty())
        co_await SceneManager::UnloadSceneAsync(currentEnvironmentScene);
    currentEnvironmentScene.clear();
    // Comes after both unloads, so that assets only those scenes used can be freed.
    AssetDatabase::UnloadUnusedAssets();
    SceneManager::LoadScene(0, LoadSceneMode::Single);
}

void SceneLoadManager::Reflect(FieldVisitor& v) {
    v.Field("singleLoadSceneObjects", singleLoadSceneObjects);
}

BILLOW_COMPONENT(SceneLoadManager);

}  // namespace Game

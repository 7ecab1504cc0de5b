#pragma once
// The start-up loader: creates the once-per-process objects, loads the screens' scene "UI"
// held back and the environment scene beside the start-up scene, and reports one progress
// value from 0 to 1 that the loading bar shows and the tap to start waits for.
//
// The screens are released when every release condition holds and the remote configuration
// had its time to arrive (4 s on a connected phone, none on a desktop or after the first load).
// Release conditions are a list: each service that must answer before play (the privacy
// answer, say) adds one with AddReleaseCondition; with none added the loads go on at once.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/data/Prefab.h"

namespace Engine {
class Routine;
}

namespace Game {

class SceneLoadManager final : public Engine::Behaviour {
public:
    static constexpr float firebaseTimerDelayMax = 4.0f;

    static SceneLoadManager* Instance() { return instance_.Get(); }
    static inline bool HasLoadedUI = false;
    static inline bool HasExisted = false;

    std::vector<std::shared_ptr<Engine::AsyncOperation>> currentLoadList;
    std::vector<std::shared_ptr<Engine::Prefab>> singleLoadSceneObjects;
    float currentTotalLoadProgress = 0.0f;
    std::string currentEnvironmentScene;
    float firebaseTimerDelay = firebaseTimerDelayMax;

    // A condition that must hold before the held loads are released; checked every frame.
    // Returns an id for RemoveReleaseCondition.
    static int AddReleaseCondition(std::string name, std::function<bool()> holds);
    static void RemoveReleaseCondition(int id);
    // Whether the remote configuration has its values (ends the 4 s wait early). Without a
    // probe the wait simply runs out.
    static void SetRemoteConfigurationProbe(std::function<bool()> initialized);
    // The names of the conditions that do not hold now (for logs and tests).
    static std::vector<std::string> PendingReleaseConditions();

    void LoadUIScene();
    void LoadEnvironment(const std::string& sceneName);
    void RestartLevel();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

    // Tests start each case as a fresh process would.
    static void ResetProcessState();

private:
    Engine::Routine RestartRoutine();
    static inline Engine::Ref<SceneLoadManager> instance_;
};

}  // namespace Game

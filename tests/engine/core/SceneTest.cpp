/*
 * Loads, activates and unloads scenes one step at a time and checks which objects and which active
 * scene are left. A load or unload is only requested by a call; its result is looked at after
 * RunFrames has turned the engine loop. The tests share the static state of the loop and the scene
 * manager, so the fixture resets the loop and sets the build list anew for each of them. Every
 * listed scene creates one root object with a name of its own, and finding that object shows that
 * the scene was loaded.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {
class SceneTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        // The position in this list is the build index: LoadScene(0) means Startup, and with three
        // entries index 17 names nothing.
        SceneManager::SetBuildList({
            {"Startup", "", [](Scene& s) { s.CreateRoot("Loader"); }},
            {"UI", "", [](Scene& s) { s.CreateRoot("Canvas"); }},
            {"SampleScene", "", [](Scene& s) { s.CreateRoot("GameManager"); }},
        });
    }
};

TEST_F(SceneTest, HeldActivationStopsAtNinetyPercent) {
    SceneManager::LoadScene(0);
    RunFrames(1);
    auto op = SceneManager::LoadSceneAsync("UI", LoadSceneMode::Additive);
    op->allowSceneActivation = false;
    auto env = SceneManager::LoadSceneAsync("SampleScene", LoadSceneMode::Additive);
    RunFrames(3);
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("UI"), nullptr);
    EXPECT_TRUE(env->IsDone()) << "a held load does not block the loads behind it";
    EXPECT_NE(GameObject::Find("GameManager"), nullptr);

    op->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_NE(GameObject::Find("Canvas"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Startup")
        << "additive keeps the active scene";
}

TEST_F(SceneTest, SingleLoadKeepsOnlyPersistentObjects) {
    SceneManager::LoadScene(0);
    RunFrames(1);
    SceneManager::LoadScene("SampleScene", LoadSceneMode::Additive);
    RunFrames(1);
    GameObject* keeper = GameObject::Create("AdvertManager");
    Object::DontDestroyOnLoad(keeper);
    // A Ref turns false once its object is destroyed, so it can be tested after the load, where a
    // raw pointer would dangle.
    Ref<GameObject> keep = keeper;
    Ref<GameObject> loader = GameObject::Find("Loader");
    ASSERT_TRUE(loader);

    // Startup is loaded already. The old Loader must go and a new one appear under the same name,
    // which only the Ref can tell apart.
    SceneManager::LoadScene(0, LoadSceneMode::Single);
    RunFrames(1);
    EXPECT_TRUE(keep);
    EXPECT_FALSE(loader) << "the old copy of the start-up scene is gone";
    EXPECT_NE(GameObject::Find("Loader"), nullptr) << "a new copy was loaded";
    // The persistent scene still holds the keeper but is not counted.
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Startup");
    EXPECT_EQ(keep->scene(), SceneManager::PersistentScene());
}

TEST_F(SceneTest, UnloadAndActiveScene) {
    SceneManager::LoadScene(0);
    RunFrames(1);
    auto env = SceneManager::LoadSceneAsync("SampleScene", LoadSceneMode::Additive);
    RunFrames(1);
    ASSERT_TRUE(SceneManager::SetActiveScene(SceneManager::GetSceneByName("SampleScene")));
    GameObject* level = GameObject::Create("Level");
    EXPECT_EQ(level->scene()->name(), "SampleScene") << "new objects land in the active scene";
    Ref<GameObject> levelRef = level;
    auto unload = SceneManager::UnloadSceneAsync("SampleScene");
    RunFrames(1);
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FALSE(levelRef);
    // The unloaded scene was the active one, so the role falls back to the scene that remains.
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Startup");
}

TEST_F(SceneTest, UnknownSceneIsAnErrorNotACrash) {
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(SceneManager::LoadSceneAsync(17), nullptr);
}

TEST_F(SceneTest, RoutineAwaitsSceneLoad) {
    SceneManager::LoadScene(0);
    RunFrames(1);
    struct Host : Behaviour {};
    Host* host = GameObject::Find("Loader")->AddComponent<Host>();
    bool loaded = false;
    // The pointer is passed as a parameter because parameters are copied into the coroutine's
    // frame, while captures would stay in the lambda object.
    auto routine = [](bool* l) -> Routine {
        co_await SceneManager::LoadSceneAsync("UI", LoadSceneMode::Additive);
        *l = SceneManager::GetSceneByName("UI") != nullptr;
    };
    host->StartCoroutine(routine(&loaded));
    RunFrames(3);
    EXPECT_TRUE(loaded);
}

}  // namespace

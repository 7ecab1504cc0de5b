#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"
#include "engine/io/Application.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIFactory.h"
#include "game/GameManager.h"
#include "game/ResourceManager.h"
#include "game/SceneLoadManager.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/UICanvasManager.h"

namespace {
using Game::GameManager;
using Game::GameState;

// A game manager and the start screens in one scene, with no level to spawn.
class TapToStart : public BillowTest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        auto* ui = Engine::GameObject::Create("UI");
        auto* pre = Engine::GameObject::Create("Start")->AddComponent<Game::PreGameCanvas>();
        auto* in = Engine::GameObject::Create("In-Game")->AddComponent<Game::InGameCanvas>();
        auto manager = std::make_unique<Game::UICanvasManager>();
        manager->allCanvases = {pre, in};
        ui->AddComponentInstance(std::move(manager));
        gm = Engine::GameObject::Create("Game")->AddComponent<GameManager>();
        RunFrames(2);
    }
    void Tap(Engine::Vector2 at) {
        Engine::Input::Push(Engine::PointerDown{0, at});
        Engine::Input::Push(Engine::PointerUp{0, at});
        RunFrames(1);
    }
    GameManager* gm = nullptr;
};

// A tap starts the level only on the start screen, half a second after it changed, in
// PreGame, and not on a control of the screen.
TEST_F(TapToStart, RulesInOrder) {
    auto* canvas = Engine::UIFactory::CreateCanvas("Screen");
    Engine::UIFactory::CreateButton(canvas->transform(), "Store", {0, 0}, {300, 300}, "STORE");
    const Engine::Vector2 middle{540.0f * 0.5f, 960.0f * 0.3f};
    const Engine::Vector2 onButton{270.0f, 480.0f};  // the centre, where the button is
    // Within 0.5 s of the last screen change: nothing.
    Tap(middle);
    EXPECT_EQ(gm->CurrentGameState(), GameState::PreGame);
    RunFrames(30);
    // On a control: nothing.
    Tap(onButton);
    EXPECT_EQ(gm->CurrentGameState(), GameState::PreGame);
    // Another state: nothing.
    gm->SetCurrentGameState(GameState::Store);
    Tap(middle);
    EXPECT_EQ(gm->CurrentGameState(), GameState::Store);
    gm->SetCurrentGameState(GameState::PreGame);
    // A loader that has not reached exactly 1: nothing (its own frames are stopped here, so
    // only the progress set below is asked).
    auto* loader = Engine::GameObject::Create("Loader")->AddComponent<Game::SceneLoadManager>();
    loader->SetEnabled(false);
    loader->currentTotalLoadProgress = 0.99f;
    Tap(middle);
    EXPECT_EQ(gm->CurrentGameState(), GameState::PreGame);
    // At exactly 1 a tap in the open starts the level.
    loader->currentTotalLoadProgress = 1.0f;
    Tap(middle);
    EXPECT_EQ(gm->CurrentGameState(), GameState::InGame);
    Game::SceneLoadManager::ResetProcessState();
}

// The loader: progress over the remote configuration's 4 s and the loads, held while a release
// condition is false, the screens released in the frame every condition holds.
TEST(SceneLoaderProgress, WaitsForItsConditions) {
    Engine::EngineLoop::Reset();
    Engine::ManualClock clock;
    Engine::EngineLoop::SetClock(&clock);
    Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
    Game::SceneLoadManager::ResetProcessState();
    Engine::Application::SetEmulateMobile(true);
    Engine::Application::SetInternetReachabilityOverride(
        Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    bool consent = false;
    Game::SceneLoadManager::AddReleaseCondition("consent", [&] { return consent; });
    bool remote = false;
    Game::SceneLoadManager::SetRemoteConfigurationProbe([&] { return remote; });
    Engine::SceneManager::SetBuildList({{"Startup", "",
                                         [](Engine::Scene& s) {
                                             auto* go = s.CreateRoot("Loader");
                                             go->AddComponent<Game::SceneLoadManager>();
                                         }},
                                        {"UI", "", [](Engine::Scene&) {}},
                                        {"SampleScene", "", [](Engine::Scene&) {}}});
    Engine::SceneManager::LoadScene(0);
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i) Engine::EngineLoop::RunFrame();
    };
    frames(60);  // a second: without the consent nothing moves
    auto* loader = Game::SceneLoadManager::Instance();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->currentTotalLoadProgress, 0.0f);
    EXPECT_EQ(Game::SceneLoadManager::PendingReleaseConditions(),
              std::vector<std::string>{"consent"});
    consent = true;
    frames(1);
    // Held: total 4 + 2 loads; a second of the delay has gone, the held UI load reports 0.9.
    const float p = loader->currentTotalLoadProgress;
    EXPECT_GT(p, 0.2f);
    EXPECT_LT(p, 0.6f);
    EXPECT_EQ(Engine::SceneManager::GetSceneByName("UI"), nullptr);
    remote = true;  // the remote configuration arrived: no more waiting
    frames(3);
    EXPECT_NE(Engine::SceneManager::GetSceneByName("UI"), nullptr);
    EXPECT_GE(loader->currentTotalLoadProgress, 1.0f);
    Engine::Application::SetEmulateMobile(false);
    Engine::Application::SetInternetReachabilityOverride(std::nullopt);
    Game::SceneLoadManager::ResetProcessState();
    Engine::EngineLoop::Reset();
    Engine::EngineLoop::SetClock(nullptr);
    Engine::EngineLoop::SetFixedFrameTime(0.0);
}

using Pools = BillowTest::GameFixture;

// A pool of two, three spawns while all are in use: a third object and a pool of three. A tag
// no pool has gives nothing.
TEST_F(Pools, GrowWhenAllAreInUse) {
    Engine::AssetDatabase::SetRoot(BILLOW_SOURCE_DIR "/content");
    auto manager = std::make_unique<Game::ResourceManager>();
    manager->pools.push_back(
        {"Burst", Engine::AssetDatabase::Load<Engine::Prefab>("prefabs/CoinParticle.prefab.json"),
         2});
    auto* pools = static_cast<Game::ResourceManager*>(
        Engine::GameObject::Create("Pools")->AddComponentInstance(std::move(manager)));
    EXPECT_EQ(pools->PoolSize("Burst"), 2u);
    Engine::GameObject* a = pools->SpawnFromPool("Burst", {0, 0, 0});
    Engine::GameObject* b = pools->SpawnFromPool("Burst", {1, 0, 0});
    Engine::GameObject* c = pools->SpawnFromPool("Burst", {2, 0, 0});
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_EQ(pools->PoolSize("Burst"), 3u);
    EXPECT_EQ(c->transform()->position().x, 2.0f);
    EXPECT_EQ(pools->SpawnFromPool("Nothing", {0, 0, 0}), nullptr);
    Engine::AssetDatabase::Reset();
    Engine::AssetDatabase::SetRoot("");
}

}  // namespace

// Levels are read when they are played, one at a time; a scene naming a level file that is not
// there does not load, and a level file that is broken inside costs only that level.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GameFixture.h"
#include "engine/core/ContentError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneFile.h"
#include "game/GameManager.h"

namespace {
using Engine::AssetDatabase;
using Game::GameManager;
using Game::LevelReference;

// Gives each test a manager with an empty level list and the shipped content as asset root. The
// tests fill the list themselves or build a scene that does.
class LevelLoading : public BillowTest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        AssetDatabase::SetRoot(BILLOW_SOURCE_DIR "/content");
        gm = Engine::GameObject::Create("Game")->AddComponent<GameManager>();
    }
    void TearDown() override {
        GameFixture::TearDown();
        AssetDatabase::Reset();
        AssetDatabase::SetRoot("");
    }
    static std::string LevelPath(int n) {
        // The zero is fixed, so this holds for single-digit levels only: 3 gives Level03, but 10
        // would give Level010.
        return "levels/Level0" + std::to_string(n) + ".prefab.json";
    }
    GameManager* gm = nullptr;
};

// The level number counts from 1 while the list counts from 0, so level 1 takes the first entry.
// Adding a path to the list reads nothing; GetLevelSpawn loads the file and returns its prefab.
TEST_F(LevelLoading, OnlyTheLevelBeingPlayedIsRead) {
    for (int n = 1; n <= 3; ++n) gm->allLevels.emplace_back(LevelPath(n));
    GameManager::SetLevel(1);
    auto first = gm->GetLevelSpawn();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rootName(), "Level01");
    EXPECT_EQ(AssetDatabase::FindLoaded(LevelPath(2)), nullptr) << "read before it is played";

    // A retry spawns the same level without reading it again.
    EXPECT_EQ(gm->GetLevelSpawn(), first);

    GameManager::SetLevel(2);
    auto second = gm->GetLevelSpawn();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rootName(), "Level02");
    // The variable first still names the old prefab, so the question goes to the database, which
    // must no longer list it.
    EXPECT_EQ(AssetDatabase::FindLoaded(LevelPath(1)), nullptr) << "the level before is let go";
    EXPECT_EQ(AssetDatabase::FindLoaded(LevelPath(2)), second);
}

TEST_F(LevelLoading, ABrokenLevelFileIsReportedAndSpawnsNothing) {
    const std::string root = dir + "/content";
    std::filesystem::create_directories(root + "/levels");
    // The JSON stops in the middle of an object. The temporary stream closes at the end of this
    // statement, so the text is on disk before the level is asked for.
    std::ofstream(root + "/levels/Broken.prefab.json") << R"({"objects": [{"name": )";
    AssetDatabase::SetRoot(root);
    gm->allLevels.emplace_back("levels/Broken.prefab.json");
    GameManager::SetLevel(1);
    EXPECT_EQ(gm->GetLevelSpawn(), nullptr);
    // Exactly one report for the failed level, and a null result instead of an exception.
    EXPECT_EQ(CountProblems("levels/Broken.prefab.json"), 1);
}

// A bad path is found while the scene is built, before any level is asked for. The three cases are
// a file that does not exist, a path that leads out of the content folder and a file with the
// wrong ending.
TEST_F(LevelLoading, ASceneNamingNoLevelFileDoesNotLoad) {
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"levels/Missing.prefab.json", "no such level file"},
        {"../outside/Level01.prefab.json", "not a level path"},
        {"materials/Sky.material.json", "a level is a .prefab.json file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string text = R"({"objects": [{"name": "Game Manager", "components": [
            {"type": "GameManager", "fields": {"allLevels": [{"level": ")" +
                                 std::string(c.path) + R"("}]}}]}]})";
        // Parsing stands outside the try block because the scene text itself is valid; the level
        // path is refused only by Build.
        auto doc = Engine::SceneFile::Parse("scenes/Test.scene.json", text);
        Engine::Scene scene("(level check)", -1);
        try {
            Engine::SceneFile::Build(*doc, &scene, nullptr);
            // Reached only if nothing was thrown. It records a failure without leaving the loop,
            // so the remaining paths are still tried.
            ADD_FAILURE() << "the scene was built";
        } catch (const Engine::ContentError& e) {
            // The error names the level path, not the scene file that refers to it.
            EXPECT_EQ(e.file(), c.path);
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the reason begins with the text and lets more follow.
            EXPECT_EQ(e.reason().rfind(c.reason, 0), 0u) << e.what();
        }
    }
}

}  // namespace

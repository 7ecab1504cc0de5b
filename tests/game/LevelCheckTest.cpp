/*
 * Runs the level checker over the shipped level files and over damaged copies of one of them.
 * Shipped levels are checked by path. The copies are edited as JSON, read as a prefab,
 * instantiated, checked as an object tree and destroyed. Each damaged copy must fail and have its
 * own problem text among those reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Json.h"
#include "engine/data/Prefab.h"
#include "game/LevelChecker.h"
#include "support/EngineFixture.h"

namespace {
using Engine::Json;

class LevelCheck : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::AssetDatabase::SetRoot(BILLOW_SOURCE_DIR "/content");
    }
    // The asset root and the loaded assets are static state, so they are cleared here or they
    // would carry over into later tests.
    void TearDown() override {
        EngineFixture::TearDown();
        Engine::AssetDatabase::Reset();
        Engine::AssetDatabase::SetRoot("");
    }
    // One checker serves a whole test, so a report must not keep problems from the level before:
    // the copy checked last has to pass after six faulty ones.
    Game::LevelChecker checker;
};

// Every level that ships passes: the product is its levels.
TEST_F(LevelCheck, EveryShippedLevelPasses) {
    int levels = 0;
    // Each entry in the folder is taken as a level, so any other file put there is checked as one
    // too.
    for (auto& e : std::filesystem::directory_iterator(BILLOW_SOURCE_DIR "/content/levels")) {
        const std::string path = "levels/" + e.path().filename().string();
        SCOPED_TRACE(path);
        auto report = checker.CheckFile(path);
        EXPECT_TRUE(report.ok()) << report.ToJson().dump(1);
        EXPECT_GT(report.counts["gem"], 0);
        ++levels;
    }
    // Without a lower bound an empty folder would pass, as the loop would check nothing.
    EXPECT_GE(levels, 27);  // the tutorial, 20 normal, 5 bonus and the special level at least
}

// Broken copies of a shipped level: each fault is found and named.
TEST_F(LevelCheck, FaultsAreFoundAndNamed) {
    const Json original =
        Json::parse(Engine::AssetDatabase::ReadText("levels/Level03.prefab.json"));
    // The return type is spelled out because a lambda would otherwise return a copy, and the edits
    // would be lost.
    auto children = [](Json& level) -> Json& { return level["objects"][0]["children"]; };
    auto erase = [&](Json& level, const std::string& name) {
        auto& c = children(level);
        // Walks from the end so that erasing does not shift entries still to be visited. A name
        // that is not found changes nothing, and the case then fails because the report is clean.
        for (size_t i = c.size(); i-- > 0;)
            if (c[i].value("name", "") == name) c.erase(i);
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> damage;
        // Part of the expected message, not the whole of it.
        const char* problem;
    };
    const Case cases[] = {
        {"gap without a fan", [&](Json& l) { erase(l, "Lift Fan"); }, "has no fan before it"},
        {"hoops out of order",
         [&](Json& l) {
             for (auto& o : children(l))
                 if (o.value("name", "") == "Hoop x2")
                     o["components"][3]["fields"]["multiplierValue"] = 9;
         },
         "multipliers must grow upward"},
        {"no end above the hoops", [&](Json& l) { erase(l, "Hoop Top"); },
         "nothing above the top hoop"},
        {"no finish line", [&](Json& l) { erase(l, "Finish Line"); }, "finish lines, not one"},
        {"a row with no free lane",
         [&](Json& l) {
             // One pad in each of three places across the track at z 30. The text sought ends in
             // "z 2", so it matches any reported position that begins with that digit.
             for (float x : {-1.8f, 0.0f, 1.8f})
                 children(l).push_back({{"prefab", "prefabs/BurnPad.prefab.json"},
                                        {"transform", {{"localPosition", {x, 0, 30}}}}});
         },
         "no free lane at z 2"},
        {"a gem off the runway",
         [&](Json& l) {
             children(l).push_back({{"prefab", "prefabs/Gem.prefab.json"},
                                    {"transform", {{"localPosition", {7, 0.75, 20}}}}});
         },
         "off the runway"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json level = original;
        c.damage(level);
        auto prefab = Engine::Prefab::Read("levels/Broken.prefab.json", level.dump());
        Engine::GameObject* built = Engine::Instantiate(prefab);
        auto report = checker.Check(built, "Broken");
        // Destroyed before the assertion, which leaves the test on failure. The report is read
        // afterwards, so it must not depend on the built objects.
        Engine::Object::DestroyImmediate(built);
        ASSERT_FALSE(report.ok());
        bool named = false;
        // Other problems may be reported beside the expected one, since one damage can break
        // several rules.
        for (auto& p : report.problems) named = named || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(named) << report.ToJson().dump(1);
    }
    // The untouched copy passes, so the faults above are what the checker saw.
    auto prefab = Engine::Prefab::Read("levels/Copy.prefab.json", original.dump());
    Engine::GameObject* built = Engine::Instantiate(prefab);
    EXPECT_TRUE(checker.Check(built, "Copy").ok());
    Engine::Object::DestroyImmediate(built);
}

}  // namespace

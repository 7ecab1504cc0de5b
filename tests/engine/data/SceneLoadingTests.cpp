// Scene files through the scene manager (parse when the load starts, build at activation),
// and freeing assets once nothing holds them.

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "engine/core/ContentError.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/SceneFile.h"

namespace DataTest {
namespace {
using namespace Engine;

// Sets up a build list with a valid "Level" and a "Broken" entry whose file is written only by the
// test that needs it. The loader and list belong to the static SceneManager, so TearDown clears
// both before the base fixture finishes, or they would carry over into the next test.
class SceneFiles : public DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        SceneFile::InstallSceneLoader();
        WriteContent("p/Blue.asset.json", R"({"type": "Palette", "fields": {"label": "blue"}})");
        WriteContent("scenes/Level.scene.json", R"({"objects": [
          { "id": 1, "name": "Manager", "components": [ { "type": "Probe", "fields": {
              "target": {"ref": 2}, "palette": {"asset": "p/Blue.asset.json"} } } ] },
          { "id": 2, "name": "Track" }
        ]})");
        SceneManager::SetBuildList({{"Level", "scenes/Level.scene.json", nullptr},
                                    {"Broken", "scenes/Broken.scene.json", nullptr}});
    }
    void TearDown() override {
        SceneManager::SetBuildList({});
        SceneManager::SetFileLoader(nullptr);
        DataFixture::TearDown();
    }
};

TEST_F(SceneFiles, HeldActivationBuildsOnlyWhenAllowed) {
    auto op = SceneManager::LoadSceneAsync("Level", LoadSceneMode::Additive);
    ASSERT_NE(op, nullptr);
    // Set before any frame runs, so the load has no chance to activate first.
    op->allowSceneActivation = false;
    RunFrames(3);
    // Progress stops at 0.9 while activation is held back; the rest is the activation itself.
    EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(SceneManager::GetSceneByName("Level"), nullptr);
    // Parsed already: the file's assets are loaded while the activation waits.
    EXPECT_NE(AssetDatabase::FindLoaded("p/Blue.asset.json"), nullptr);

    op->allowSceneActivation = true;
    RunFrames(1);
    EXPECT_TRUE(op->IsDone());
    Scene* level = SceneManager::GetSceneByName("Level");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->rootCount(), 2u);
    GameObject* manager = level->rootObjects()[0].get();
    Probe* p = manager->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    // Manager is listed before Track but refers to it, so the reference can only be resolved once
    // both objects exist.
    EXPECT_EQ(p->target.Get(), level->rootObjects()[1].get());
    EXPECT_EQ(p->targetAtAwake, "Track");
    ASSERT_NE(p->palette, nullptr);
    EXPECT_EQ(p->palette->label, "blue");
    RunFrames(1);
    EXPECT_TRUE(p->started());
}

TEST_F(SceneFiles, MalformedSceneStopsTheFrameWithContentError) {
    WriteContent("scenes/Broken.scene.json",
                 R"({"objects": [ {"components": [ {"type": "Nope"} ]} ]})");
    // The call itself isn't expected to throw; the parse error comes out of the frame that
    // follows.
    SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive);
    try {
        RunFrames(1);
        FAIL() << "no ContentError";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "scenes/Broken.scene.json");
        // The place is a path into the JSON with indexes from 0: first object, first component,
        // its type.
        EXPECT_EQ(e.place(), "/objects/0/components/0/type");
    }
}

// Follows three assets, a prefab, an outer palette and an inner one, as their holders go away.
// Blue is never counted, since SetUp writes its file but nothing here loads it.
TEST_F(SceneFiles, UnusedAssetsAreFreedOnceNothingHoldsThem) {
    WriteContent("p/Inner.asset.json", R"({"type": "Palette"})");
    WriteContent("p/Outer.asset.json",
                 R"({"type": "Palette", "fields": {"fallback": {"asset": "p/Inner.asset.json"}}})");
    WriteContent("prefabs/Holder.prefab.json", R"({"objects": [ {"components": [
        {"type": "Probe", "fields": {"palette": {"asset": "p/Outer.asset.json"}}} ]} ]})");
    auto prefab = AssetDatabase::Load<Prefab>("prefabs/Holder.prefab.json");
    GameObject* copy = Instantiate(prefab);
    EXPECT_EQ(AssetDatabase::UnloadUnusedAssets(), 0u) << "everything is in use";
    // Drops the test's own hold on the prefab. The instantiated copy doesn't keep its prefab
    // loaded, so this alone makes it collectable.
    prefab.reset();
    // The copy keeps the outer palette (and through it the inner one); the prefab is free.
    EXPECT_EQ(AssetDatabase::UnloadUnusedAssets(), 1u);
    EXPECT_EQ(AssetDatabase::FindLoaded("prefabs/Holder.prefab.json"), nullptr);
    EXPECT_NE(AssetDatabase::FindLoaded("p/Inner.asset.json"), nullptr);

    Object::DestroyImmediate(copy);
    // Inner is held only by outer, so freeing outer is what releases it. One call must follow that
    // chain and report both.
    EXPECT_EQ(AssetDatabase::UnloadUnusedAssets(), 2u);
    EXPECT_EQ(AssetDatabase::LoadedCount(), 0u);

    // Loaded first and kept, so that outer's reference has a cached object to find.
    auto inner = AssetDatabase::Load<Palette>("p/Inner.asset.json");
    auto outer = AssetDatabase::Load<Palette>("p/Outer.asset.json");
    EXPECT_EQ(outer->fallback, inner) << "a reload finds the cached inner palette";
    outer.reset();
    // Only outer goes this time, because the local variable still holds inner.
    EXPECT_EQ(AssetDatabase::UnloadUnusedAssets(), 1u);
    EXPECT_NE(AssetDatabase::FindLoaded("p/Inner.asset.json"), nullptr);
}

TEST_F(SceneFiles, UnsafePathsAreRefused) {
    // Refused are an empty path, an absolute one, a leading "..", a path that climbs above its
    // start midway (a/../../b goes down one and up two), a backslash, and a path that names no
    // file.
    for (const char* path : {"", "/etc/passwd", "../outside.asset.json", "a/../../b.asset.json",
                             "a\\b.asset.json", "./"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(AssetDatabase::IsSafePath(path));
        EXPECT_THROW(AssetDatabase::Load(path), ContentError);
    }
    // A single "." segment is accepted, and so are two dots inside a name: "b..c" is not a ".."
    // segment.
    EXPECT_TRUE(AssetDatabase::IsSafePath("a/./b..c.asset.json"));
}

}  // namespace
}  // namespace DataTest

// Copies of live objects and prefabs: references inside the copy are remapped, references out
// of it are kept, and Awake runs once the copy is complete.

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/SceneFile.h"

namespace DataTest {
namespace {
using namespace Engine;

// The tree is built on request and not in SetUp, so that the prefab tests start with an empty
// awake log and no other objects.
class InstantiateTest : public DataFixture {
protected:
    // Root (Probe: target → Child, peer → Outside's Probe, follow → Child's transform)
    //   Child (Probe: peer → Root's Probe)
    void MakeTree() {
        outside = GameObject::Create("Outside");
        outsideProbe = outside->AddComponent<Probe>();
        root = GameObject::Create("Root");
        root->transform()->SetPosition({10, 0, 0});
        child = GameObject::Create("Child", root->transform());
        // With the root at (10, 0, 0) and this offset of (0, 1, 0), the child stands at (10, 1, 0)
        // in the world, which the pose checks rely on.
        child->transform()->SetLocalPosition({0, 1, 0});
        rootProbe = root->AddComponent<Probe>();
        childProbe = child->AddComponent<Probe>();
        rootProbe->target = child;
        rootProbe->follow = child->transform();
        rootProbe->peer = outsideProbe;
        // One target inside the tree and one outside, so a single list shows both the remapping
        // and the keeping of references.
        rootProbe->targets = {child, outside};
        childProbe->peer = rootProbe;
        rootProbe->label = "original";
        // Drops what the originals logged, leaving the log to the copies alone.
        Probe::AwakeLog().clear();
    }

    // Plain pointers into the scene: the fixture does not own these objects and never deletes
    // them.
    GameObject* outside = nullptr;
    Probe* outsideProbe = nullptr;
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    Probe* rootProbe = nullptr;
    Probe* childProbe = nullptr;
};

TEST_F(InstantiateTest, LiveCopyRemapsInsideAndKeepsOutside) {
    MakeTree();
    GameObject* copy = Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, root);
    EXPECT_EQ(copy->GetName(), "Root(Clone)");
    Probe* cp = copy->GetComponent<Probe>();
    GameObject* cc = copy->transform()->GetChild(0)->gameObject();
    Probe* ccp = cc->GetComponent<Probe>();
    // Stops the test here if a probe is missing, as the lines below dereference both.
    ASSERT_TRUE(cp && ccp);

    // Compared by pointer because the copied child is also named "Child", so a name could not tell
    // it from the original.
    EXPECT_EQ(cp->target.Get(), cc);
    EXPECT_EQ(cp->follow.Get(), cc->transform());
    EXPECT_EQ(ccp->peer.Get(), cp);
    EXPECT_EQ(cp->peer.Get(), outsideProbe);  // outside the copied tree: kept
    ASSERT_EQ(cp->targets.size(), 2u);
    EXPECT_EQ(cp->targets[0].Get(), cc);
    EXPECT_EQ(cp->targets[1].Get(), outside);
    EXPECT_EQ(cp->label, "original");
    // The original is untouched.
    EXPECT_EQ(rootProbe->target.Get(), child);
    // Remapping must write to the copy only; a reference changed in place would show up here.
    EXPECT_EQ(childProbe->peer.Get(), rootProbe);

    // Awake ran after every reference was set, parent and child both.
    EXPECT_EQ(cp->targetAtAwake, "Child");
    // The parent wakes before its child, and only the top object of the copy gets the "(Clone)"
    // suffix.
    EXPECT_EQ(Probe::AwakeLog(), (std::vector<std::string>{"Root(Clone)", "Child"}));
    // Without a parent: a root of the active scene at the original's world pose.
    EXPECT_EQ(copy->transform()->parent(), nullptr);
    EXPECT_EQ(copy->scene(), SceneManager::GetActiveScene());
    EXPECT_EQ(copy->transform()->position(), (Vector3{10, 0, 0}));
}

TEST_F(InstantiateTest, ComponentCopyReturnsTheCopysComponent) {
    MakeTree();
    // Passing a component copies its whole object and returns the matching component of the copy.
    Probe* copied = Instantiate(childProbe);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, childProbe);
    EXPECT_EQ(copied->gameObject()->GetName(), "Child(Clone)");
    // Copying the child alone leaves the root outside: its reference is kept.
    EXPECT_EQ(copied->peer.Get(), rootProbe);
    // World pose of the original child, now as a root.
    EXPECT_EQ(copied->transform()->position(), (Vector3{10, 1, 0}));

    // The given position replaces the original's (10, 0, 0) instead of being added to it.
    Transform* t = Instantiate(root->transform(), Vector3{0, 0, 5}, Quaternion{});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->gameObject()->GetName(), "Root(Clone)");
    EXPECT_EQ(t->position(), (Vector3{0, 0, 5}));
}

TEST_F(InstantiateTest, ParentAndPose) {
    MakeTree();
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetPosition({0, 0, 100});
    // With only a parent given, the local position is kept: (0, 1, 0) below a holder at z 100
    // lands at (0, 1, 100) in the world.
    GameObject* local = Instantiate(child, holder->transform());
    EXPECT_EQ(local->transform()->parent(), holder->transform());
    EXPECT_EQ(local->transform()->localPosition(), (Vector3{0, 1, 0}));
    // With true the world position is kept instead, so the local one has to change to (10, 1,
    // -100).
    GameObject* kept = Instantiate(child, holder->transform(), true);
    EXPECT_EQ(kept->transform()->position(), (Vector3{10, 1, 0}));
    // A position passed together with a parent is in world space. Were it local, z would come out
    // as 103.
    GameObject* placed =
        Instantiate(root, Vector3{1, 2, 3}, Quaternion::Euler(0, 90, 0), holder->transform());
    EXPECT_EQ(placed->transform()->parent(), holder->transform());
    Vector3 pos = placed->transform()->position();
    // The world position is worked out through the parent, so small rounding errors are allowed
    // for.
    EXPECT_NEAR(pos.x, 1, 1e-5f);
    EXPECT_NEAR(pos.y, 2, 1e-5f);
    EXPECT_NEAR(pos.z, 3, 1e-5f);
}

TEST_F(InstantiateTest, PrefabCopiesAreIndependent) {
    // The probe refers to id 2 before the object with that id appears in the text, so references
    // can only be resolved once the ids are known.
    WriteContent("prefabs/Ring.prefab.json", R"({"objects": [
      { "id": 1, "name": "Ring", "components": [
          { "type": "Probe", "fields": { "target": {"ref": 2}, "label": "ring" } } ],
        "children": [ { "id": 2, "name": "Core", "transform": {"localPosition": [0, 2, 0]} } ] }
    ]})");
    auto prefab = AssetDatabase::Load<Prefab>("prefabs/Ring.prefab.json");
    EXPECT_TRUE(Probe::AwakeLog().empty()) << "checking a prefab must not wake its objects";

    GameObject* a = Instantiate(prefab, Vector3{5, 0, 0}, Quaternion{});
    // Without a pose the prefab's own is used, here the origin, so this Core stands at (0, 2, 0)
    // while the first copy's is moved to (5, 2, 0).
    GameObject* b = Instantiate(prefab);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetName(), "Ring(Clone)");
    Probe* pa = a->GetComponent<Probe>();
    Probe* pb = b->GetComponent<Probe>();
    // Each copy must point at its own Core; sharing one would tie the copies together.
    EXPECT_EQ(pa->target.Get(), a->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(pb->target.Get(), b->transform()->GetChild(0)->gameObject());
    EXPECT_EQ(pa->targetAtAwake, "Core");
    EXPECT_EQ(a->transform()->GetChild(0)->position(), (Vector3{5, 2, 0}));
    EXPECT_EQ(b->transform()->GetChild(0)->position(), (Vector3{0, 2, 0}));
    // An empty prefab pointer yields null and does not throw.
    EXPECT_EQ(Instantiate(std::shared_ptr<Prefab>()), nullptr);
}

TEST_F(InstantiateTest, NestedPrefabInstanceWithOverrides) {
    WriteContent("prefabs/Gem.prefab.json", R"({"objects": [
      { "id": 1, "name": "Gem", "tag": "Gem", "transform": {"localScale": [2, 2, 2]},
        "components": [ { "type": "Probe", "fields": { "follow": {"ref": 1} } } ] }
    ]})");
    // The raw string needs its own delimiter because the name "Gem (1)" contains a closing bracket
    // followed by a quote, which would end a plain one.
    WriteContent("scenes/Track.scene.json", R"json({"objects": [
      { "id": 5, "prefab": "prefabs/Gem.prefab.json", "name": "Gem (1)", "layer": 3,
        "transform": {"localPosition": [0, 0, 12]},
        "children": [ { "name": "Sparkle" } ] },
      { "name": "Counter", "components": [ { "type": "Probe", "fields": { "target": {"ref": 5},
        "peer": {"ref": 5} } } ] }
    ]})json");
    auto doc = SceneFile::Load("scenes/Track.scene.json");
    auto built = SceneFile::Build(*doc, nullptr, nullptr);
    ASSERT_EQ(built.roots.size(), 2u);
    GameObject* gem = built.roots[0];
    // Name, layer and position come from the scene's entry, while the tag is taken over from the
    // prefab.
    EXPECT_EQ(gem->GetName(), "Gem (1)");
    EXPECT_EQ(gem->tag(), "Gem");
    EXPECT_EQ(gem->layer(), 3);
    EXPECT_EQ(gem->transform()->localPosition(), (Vector3{0, 0, 12}));
    EXPECT_EQ(gem->transform()->localScale(), (Vector3{2, 2, 2}));  // not overridden: kept
    // The prefab has no children, so this one was added by the scene's entry.
    ASSERT_EQ(gem->transform()->childCount(), 1);
    EXPECT_EQ(gem->transform()->GetChild(0)->gameObject()->GetName(), "Sparkle");
    Probe* gemProbe = gem->GetComponent<Probe>();
    EXPECT_EQ(gemProbe->follow.Get(), gem->transform());  // the prefab's own id 1
    Probe* counter = built.roots[1]->GetComponent<Probe>();
    // Both fields refer to id 5, and the field's type decides what they get: the object itself
    // here, its Probe for the peer.
    EXPECT_EQ(counter->target.Get(), gem);
    EXPECT_EQ(counter->peer.Get(), gemProbe);
}

}  // namespace
}  // namespace DataTest

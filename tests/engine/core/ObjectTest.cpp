/*
 * Checks object lifetime, lookup and the transform tree. Destroy only marks its target, which
 * stays alive until the destruction phase of a frame, so those tests run frames before they expect
 * a Ref to read empty; DestroyImmediate needs no frame. A Ref may be tested after its object is
 * gone, whereas a raw pointer may not be used any more. Changes to parents, sibling order and
 * activation take effect at once and are checked without running a frame.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {
class ObjectTest : public BillowTest::EngineFixture {};

struct Marker : Behaviour {
    // Left null by tests that need just a component to find. Otherwise it points to a counter in
    // the test, which has to outlive the component.
    int* onDestroy = nullptr;
    void OnDestroy() override {
        if (onDestroy) ++*onDestroy;
    }
};

TEST_F(ObjectTest, RefReadsEmptyOnlyAfterDeferredDestruction) {
    GameObject* go = GameObject::Create("A");
    Ref<GameObject> ref = go;
    Ref<Marker> comp = go->AddComponent<Marker>();
    Object::Destroy(go);
    EXPECT_TRUE(ref) << "still there until the end of the frame";
    EXPECT_TRUE(go->IsDestroying());
    RunFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(comp);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(ObjectTest, ReusedSlotDoesNotResurrectOldRefs) {
    GameObject* a = GameObject::Create("A");
    Ref<GameObject> old = a;
    // Immediate, so the slot is already free when the next objects are created.
    Object::DestroyImmediate(a);
    // The next objects may take the freed slot; the old handle's generation no longer matches.
    std::vector<Ref<GameObject>> fresh;
    for (int i = 0; i < 4; ++i) fresh.emplace_back(GameObject::Create("B"));
    EXPECT_FALSE(old);
    for (auto& f : fresh) EXPECT_TRUE(f);
}

TEST_F(ObjectTest, DestroyingAParentDestroysItsSubtree) {
    int destroyed = 0;
    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child", root->transform());
    GameObject* grandchild = GameObject::Create("Grandchild", child->transform());
    // One marker on each level: a total of 3 shows that the whole subtree went and that no
    // OnDestroy ran twice.
    for (GameObject* g : {root, child, grandchild})
        g->AddComponent<Marker>()->onDestroy = &destroyed;
    Ref<GameObject> gc = grandchild;
    Object::Destroy(root);
    RunFrames(1);
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(gc);
}

TEST_F(ObjectTest, DelayedDestroyWaitsForGameTime) {
    Ref<GameObject> go = GameObject::Create("A");
    // 0.1 s is 6 frames of 1/60 s. The checks come after 3 frames (0.05 s) and 8 frames (0.133 s),
    // well away from the boundary where rounding could decide.
    Object::Destroy(go.Get(), 0.1f);
    RunFrames(3);
    EXPECT_TRUE(go);
    RunFrames(5);
    EXPECT_FALSE(go);
}

TEST_F(ObjectTest, DestroyingAComponentKeepsTheObject) {
    GameObject* go = GameObject::Create("A");
    Ref<Marker> m = go->AddComponent<Marker>();
    Object::Destroy(m.Get());
    EXPECT_EQ(go->GetComponent<Marker>(), nullptr) << "a component being destroyed is not found";
    RunFrames(1);
    EXPECT_FALSE(m);
    EXPECT_EQ(go->components().size(), 1u) << "only the transform is left";
}

TEST_F(ObjectTest, LookupByTypeAndName) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", a->transform());
    auto* m = b->AddComponent<Marker>();
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), m);
    // The upward search starts at the component's own object, so B's transform is returned and not
    // A's.
    EXPECT_EQ(m->GetComponentInParent<Transform>(), b->transform());
    // The path is relative to the transform it is called on and leaves out that transform's name.
    EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
    EXPECT_EQ(root->transform()->Find("A/C"), nullptr);
    EXPECT_EQ(GameObject::Find("B"), b);
    // B's own flag stays on; it drops out of the searches because its parent is off.
    a->SetActive(false);
    EXPECT_EQ(GameObject::Find("B"), nullptr) << "Find sees active objects only";
    EXPECT_EQ(root->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true), m);
}

TEST_F(ObjectTest, TransformHierarchyKeepsWorldPoseWhenReparented) {
    GameObject* parent = GameObject::Create("P");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = GameObject::Create("C");
    child->transform()->SetPosition({10, 0, 5});
    // The world pose is kept by recomputing the local one. Under a parent scaled by 2 the local
    // scale becomes 0.5, so lossyScale stays 1.
    child->transform()->SetParent(parent->transform());
    Vector3 p = child->transform()->position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, 5, 1e-4);
    EXPECT_NEAR(child->transform()->lossyScale().x, 1, 1e-4);
    // (0,0,5) relative to a parent rotated 90 degrees about Y is local -X, halved by scale.
    Vector3 local = child->transform()->localPosition();
    EXPECT_NEAR(local.x, -2.5f, 1e-4);
    EXPECT_NEAR(local.z, 0, 1e-4);
    Vector3 f = parent->transform()->forward();
    EXPECT_NEAR(f.x, 1, 1e-5);
    EXPECT_NEAR(f.z, 0, 1e-5);

    // Here the local values are kept instead. With no parent they are the world values, so x jumps
    // from 10 to -2.5.
    child->transform()->SetParent(nullptr, /*worldPositionStays=*/false);
    EXPECT_NEAR(child->transform()->position().x, -2.5f, 1e-4);
}

TEST_F(ObjectTest, SiblingOrder) {
    GameObject* parent = GameObject::Create("P");
    GameObject* a = GameObject::Create("A", parent->transform());
    GameObject* b = GameObject::Create("B", parent->transform());
    GameObject* c = GameObject::Create("C", parent->transform());
    // The order becomes C, A, B, which puts A at index 1. Moving A to the end then gives C, B, A,
    // with B at index 1.
    c->transform()->SetAsFirstSibling();
    EXPECT_EQ(parent->transform()->GetChild(0), c->transform());
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
    a->transform()->SetAsLastSibling();
    EXPECT_EQ(parent->transform()->GetChild(2), a->transform());
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 1);
}

TEST_F(ObjectTest, CannotParentToOwnDescendant) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B", a->transform());
    // The request would close a loop in the tree, so it is refused without an exception and both
    // parent links stay as they were.
    a->transform()->SetParent(b->transform());
    EXPECT_EQ(b->transform()->parent(), a->transform());
    EXPECT_EQ(a->transform()->parent(), nullptr);
}

}  // namespace

// Writing objects out and reading them back gives the same fields, references and assets.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DataTestSupport.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneFile.h"
#include "support/Process.h"

namespace DataTest {
namespace {
using namespace Engine;

class RoundTrip : public DataFixture {};

// Compares rotations, not components: q and -q turn a vector the same way, so the absolute value
// of the dot product is used. For unit quaternions it is 1 when the rotations match.
void ExpectQuat(Quaternion a, Quaternion b) {
    EXPECT_NEAR(std::fabs(Quaternion::Dot(a, b)), 1.0f, 1e-5f);
}

// Builds a small hierarchy with a Probe at two levels, saves it as a prefab, instantiates it and
// checks the copy field by field. The original stays alive throughout, so expected values can be
// read from it and a reference leaking back to it would show.
TEST_F(RoundTrip, PrefabSavedAndLoadedKeepsFieldsRefsAndAssets) {
    WriteContent("palettes/Warm.asset.json",
                 R"({"type": "Palette", "fields": {"tint": "#FF8000", "label": "warm"}})");
    auto warm = AssetDatabase::Load<Palette>("palettes/Warm.asset.json");

    GameObject* root = GameObject::Create("Root");
    GameObject* child = GameObject::Create("Child", root->transform());
    GameObject* leaf = GameObject::Create("Leaf", child->transform());
    // From here on the values differ from what a new object or Transform would normally have, so a
    // property dropped on saving shows up as a mismatch in the copy.
    child->SetLayer(5);
    child->SetTag("Pickup");
    leaf->SetActive(false);
    child->transform()->SetLocalPosition({1, 2, 3});
    child->transform()->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    child->transform()->SetLocalScale({2, 2, 0.5f});

    Probe* p = root->AddComponent<Probe>();
    Probe* q = child->AddComponent<Probe>();
    p->flag = true;
    p->count = -3;
    // The cast comes before the shift because 1 << 40 overflows a 32-bit int. The value,
    // 1099511627776, also fails if the number passes through 32 bits on its way to the file or
    // back.
    p->big = int64_t(1) << 40;
    // Neither 0.1f nor 1.0 / 3.0 is exact in binary, and both are compared below with EXPECT_EQ,
    // so the written text must carry enough digits to restore the same bits.
    p->speed = 0.1f;
    p->precise = 1.0 / 3.0;
    // Mixes a two-byte UTF-8 character with quotes, which JSON must escape, and a slash, which it
    // need not.
    p->label = "h\xC3\xA9llo \"quoted\" / ~";
    p->v2 = {1.5f, -2};
    p->v3 = {0.3f, 0.7f, 100};
    p->v4 = {1, 2, 3, 4};
    p->rot = Quaternion::Euler(10, 20, 30);
    p->tint = {0.2f, 0.4f, 0.6f, 0.8f};
    p->area = {1, 2, 30, 40};
    p->mode = Mode::Fly;
    p->tuning = {2.5f, 9, {{1, 0, 0}, {0, 1, 0}}};
    p->numbers = {1, 2, 3};
    // One element has no points and the other has one, so an empty list nested in a struct within
    // a list is covered too.
    p->tunings = {{0.5f, 1, {}}, {4, 5, {{7, 8, 9}}}};
    p->target = leaf;
    p->follow = child->transform();
    // Together with q->peer = p below this makes a cycle between parent and child. Whichever Probe
    // is filled in first refers to one that comes later, so no single creation order can satisfy
    // both references.
    p->peer = q;
    // The null entry is part of the data: it must come back as an element, keeping the list at
    // three, rather than be skipped.
    p->targets = {child, leaf, nullptr};
    p->palette = warm;
    p->palettes = {warm, nullptr};
    q->SetEnabled(false);
    q->peer = p;

    // Saving takes a full path, while loading takes the path relative to the content folder.
    Prefab::Save(root, ContentPath("prefabs/Thing.prefab.json"));
    auto prefab = AssetDatabase::Load<Prefab>("prefabs/Thing.prefab.json");
    GameObject* copy = Instantiate(prefab);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "Root(Clone)");

    Probe* cp = copy->GetComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    // The copy's objects are looked up by name under the copy itself, which gives the pointers
    // that the reference checks below compare against.
    Transform* cChild = copy->transform()->Find("Child");
    ASSERT_NE(cChild, nullptr);
    Transform* cLeaf = cChild->Find("Leaf");
    ASSERT_NE(cLeaf, nullptr);
    Probe* cq = cChild->gameObject()->GetComponent<Probe>();
    ASSERT_NE(cq, nullptr);

    EXPECT_TRUE(cp->flag);
    EXPECT_EQ(cp->count, -3);
    EXPECT_EQ(cp->big, int64_t(1) << 40);
    EXPECT_EQ(cp->speed, 0.1f);
    EXPECT_EQ(cp->precise, 1.0 / 3.0);
    EXPECT_EQ(cp->label, p->label);
    EXPECT_EQ(cp->v2, p->v2);
    EXPECT_EQ(cp->v3, p->v3);
    EXPECT_EQ(cp->v4, p->v4);
    EXPECT_EQ(cp->rot, p->rot);
    EXPECT_EQ(cp->tint, p->tint);
    EXPECT_EQ(cp->area, p->area);
    EXPECT_EQ(cp->mode, Mode::Fly);
    EXPECT_EQ(cp->tuning.speed, 2.5f);
    EXPECT_EQ(cp->tuning.count, 9);
    EXPECT_EQ(cp->tuning.points, p->tuning.points);
    EXPECT_EQ(cp->numbers, p->numbers);
    // The size is asserted, not just expected, because the next lines index into the list and must
    // not run if it is short.
    ASSERT_EQ(cp->tunings.size(), 2u);
    EXPECT_EQ(cp->tunings[1].speed, 4.0f);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(cp->tunings[1].points, (std::vector<Vector3>{{7, 8, 9}}));

    // References point into the copy, never back at the original.
    EXPECT_EQ(cp->target.Get(), cLeaf->gameObject());
    EXPECT_EQ(cp->follow.Get(), cChild);
    EXPECT_EQ(cp->peer.Get(), cq);
    ASSERT_EQ(cp->targets.size(), 3u);
    EXPECT_EQ(cp->targets[0].Get(), cChild->gameObject());
    EXPECT_EQ(cp->targets[1].Get(), cLeaf->gameObject());
    EXPECT_EQ(cp->targets[2].Get(), nullptr);
    EXPECT_EQ(cq->peer.Get(), cp);
    // Assets by path come back as the one cached asset.
    EXPECT_EQ(cp->palette, warm);
    ASSERT_EQ(cp->palettes.size(), 2u);
    EXPECT_EQ(cp->palettes[0], warm);
    EXPECT_EQ(cp->palettes[1], nullptr);

    // The component's enabled flag and the object's active flag are separate: Child's Probe is
    // disabled while Child stays active, and Leaf is the object that is inactive.
    EXPECT_FALSE(cq->enabled());
    EXPECT_EQ(cChild->gameObject()->layer(), 5);
    EXPECT_EQ(cChild->gameObject()->tag(), "Pickup");
    EXPECT_FALSE(cLeaf->gameObject()->activeSelf());
    EXPECT_EQ(cChild->localPosition(), (Vector3{1, 2, 3}));
    ExpectQuat(cChild->localRotation(), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(cChild->localScale(), (Vector3{2, 2, 0.5f}));

    // Written again, the copy is the same file (its root name aside).
    Json again = SceneFile::Write({copy});
    // Only the root was renamed, to "Root(Clone)", and it is the first entry in the list. Putting
    // the name back leaves no permitted difference, so comparing the dumped text also covers
    // whatever the checks above don't read.
    again["objects"][0]["name"] = "Root";
    EXPECT_EQ(again.dump(2), SceneFile::Write({root}).dump(2));
}

// Saves the active scene and builds the file into a second scene while the first still exists, so
// references that resolved to the old objects would be told apart from correct ones.
TEST_F(RoundTrip, SavedSceneLoadsBackWithRefsToItsOwnObjects) {
    Scene* scene = SceneManager::GetActiveScene();
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    Probe* pa = a->AddComponent<Probe>();
    Probe* pb = b->AddComponent<Probe>();
    pa->peer = pb;  // across roots
    pb->follow = a->transform();
    SceneFile::SaveScene(*scene, ContentPath("scenes/Saved.scene.json"));

    auto doc = SceneFile::Load("scenes/Saved.scene.json");
    Scene* fresh = SceneManager::CreateScene("Fresh");
    auto built = SceneFile::Build(*doc, fresh, nullptr);
    // Exactly two roots also means the active scene held nothing but A and B when it was saved.
    // The checks below rely on the roots keeping that order.
    ASSERT_EQ(built.roots.size(), 2u);
    Probe* na = built.roots[0]->GetComponent<Probe>();
    Probe* nb = built.roots[1]->GetComponent<Probe>();
    EXPECT_EQ(na->peer.Get(), nb);
    EXPECT_EQ(nb->follow.Get(), built.roots[0]->transform());
    EXPECT_EQ(built.roots[0]->scene(), fresh);
}

TEST_F(RoundTrip, HandWrittenFormsAndDefaults) {
    WriteContent("scenes/Hand.scene.json", R"({
      "objects": [
        { "id": 1, "name": "Host",
          "transform": { "localRotation": {"euler": [0, 90, 0]} },
          "components": [
            { "type": "Probe", "fields": {
                "tint": [0.5, 0.25, 1], "speed": 3, "follow": {"ref": 1}, "peer": {"ref": 1},
                "tuning": { "count": 4 } } }
          ] }
      ]
    })");
    auto doc = SceneFile::Load("scenes/Hand.scene.json");
    // at(0) throws when the build gave no roots, which fails the test instead of reading past the
    // end.
    GameObject* host = SceneFile::Build(*doc, nullptr, nullptr).roots.at(0);
    Probe* p = host->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    // Three numbers give red, green and blue; alpha is filled in as 1.
    EXPECT_EQ(p->tint, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(p->speed, 3.0f);  // an integer is a number
    // An object id where a Transform or a Probe is wanted: that object's one.
    EXPECT_EQ(p->follow.Get(), host->transform());
    EXPECT_EQ(p->peer.Get(), p);
    // Fields the file leaves out keep their defaults, also inside structs.
    EXPECT_EQ(p->count, 7);
    EXPECT_EQ(p->label, "default");
    // The file gives tuning only a count, so the struct is filled in member by member: count
    // becomes 4 while speed keeps its default of 1.
    EXPECT_EQ(p->tuning.count, 4);
    EXPECT_EQ(p->tuning.speed, 1.0f);
    ExpectQuat(host->transform()->localRotation(), Quaternion::Euler(0, 90, 0));
    // The file's transform holds only a rotation, so the scale must stay at one.
    EXPECT_EQ(host->transform()->localScale(), (Vector3{1, 1, 1}));
}

TEST_F(RoundTrip, DataAssetWithAssetReference) {
    // With neither a name nor fields, this asset takes its name from the file, "Base", as checked
    // below.
    WriteContent("palettes/Base.asset.json", R"({"type": "Palette"})");
    WriteContent("palettes/Top.asset.json", R"({"type": "Palette", "name": "Topmost",
        "fields": {"label": "top", "tint": "#00FF0080",
                   "fallback": {"asset": "palettes/Base.asset.json"}}})");
    auto top = AssetDatabase::Load<Palette>("palettes/Top.asset.json");
    EXPECT_EQ(top->name(), "Topmost");
    EXPECT_EQ(top->path(), "palettes/Top.asset.json");
    EXPECT_EQ(top->label, "top");
    // The last two hex digits are alpha: 80 is 128, so 128 / 255, about 0.502.
    EXPECT_NEAR(top->tint.a, 128.0f / 255.0f, 1e-6f);
    ASSERT_NE(top->fallback, nullptr);
    EXPECT_EQ(top->fallback->name(), "Base");
    // The spelling with "./" and a doubled slash must reduce to the same cache key. The pointers
    // are compared, so a second load of an equal palette would fail.
    EXPECT_EQ(top->fallback, AssetDatabase::Load<Palette>("./palettes//Base.asset.json"));

    // The copy is a separate asset under its own path, yet its fallback must be the very object
    // that top refers to, because the reference is resolved through the cache.
    DataAsset::Save(*top, ContentPath("palettes/Copy.asset.json"));
    auto copy = AssetDatabase::Load<Palette>("palettes/Copy.asset.json");
    EXPECT_EQ(copy->label, "top");
    EXPECT_EQ(copy->tint, top->tint);
    EXPECT_EQ(copy->fallback, top->fallback);
}

// A killed run leaves its temporary file beside the target; the next run's first write of that
// file removes it once it is old, but not one young enough to be another writer's.
TEST(AtomicWrite, RemovesTemporariesAKilledRunLeftButNotFreshOnes) {
    namespace fs = std::filesystem;
    const fs::path dir = BillowTest::MakeTempDir("billow-atomic-");
    const fs::path target = dir / "queue.jsonl";
    // A temporary is named after its target, then ".tmp." and a suffix. The three cover the cases:
    // old and ours, recent and ours, old but belonging to another target.
    const fs::path old = dir / "queue.jsonl.tmp.Ab12Cd", fresh = dir / "queue.jsonl.tmp.Xy34Zw",
                   other = dir / "other.jsonl.tmp.Ab12Cd";
    // Each stream is a temporary object that closes at the end of its statement, so no later flush
    // can disturb the times set below.
    for (const fs::path& p : {old, fresh, other}) std::ofstream(p) << "half a file";
    // Uses the file clock because last_write_time expects its time points. Only two of the files
    // are moved back two hours; the fresh one keeps its creation time.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    fs::last_write_time(old, longAgo);
    fs::last_write_time(other, longAgo);
    AssetDatabase::WriteTextAtomically(target.string(), "whole\n");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));  // another file's temporary is that file's to sweep
    std::ifstream in(target);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "whole");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    // The count also shows that the write left no temporary of its own behind.
    EXPECT_EQ(left.size(), 3u);  // the file, the fresh and the other temporary
    fs::remove_all(dir);
}

}  // namespace
}  // namespace DataTest

/*
 * Spawns copies of prefabs and live objects. The public overloads only choose arguments;
 * FromPrefab builds from a stored document, while FromLive first writes the original to a document
 * in memory and builds from that. Both then rename and place the root inside a ConstructionScope,
 * which must stay open until the pose is set. A missing original is logged and gives null.
 */
#include "engine/data/Instantiate.h"

#include "engine/core/Console.h"
#include "engine/core/Lifecycle.h"
#include "engine/data/SceneFile.h"

namespace Engine {
namespace {
constexpr const char* kCloneSuffix = "(Clone)";

// Renames the root object and its components; children keep their names.
void Rename(GameObject* go, const std::string& name) {
    for (auto& c : go->components()) c->SetName(name);
    go->SetName(name);
}

GameObject* FromPrefab(const std::shared_ptr<Prefab>& prefab, Transform* parent,
                       const Vector3* position, const Quaternion* rotation) {
    if (!prefab) {
        Console::LogError("Instantiate: the prefab is missing");
        return nullptr;
    }
    Lifecycle::ConstructionScope scope;  // Awake sees the final name and pose
    GameObject* copy = SceneFile::Build(prefab->document(), nullptr, parent).roots.front();
    Rename(copy, copy->GetName() + kCloneSuffix);
    // The two pointers go together: rotation is dereferenced whenever position is set. With
    // neither, the root keeps the local values from its document.
    if (position) copy->transform()->SetPositionAndRotation(*position, *rotation);
    return copy;
}

// Copies through the file form: a copy is what writing and reading back would give, so
// copying and loading cannot drift apart.
GameObject* FromLive(GameObject* original, Transform* parent, bool worldPositionStays,
                     const Vector3* position, const Quaternion* rotation, Component* want,
                     Component** wantCopy) {
    if (!original || original->IsDestroying()) {
        Console::LogError("Instantiate: the original is missing or destroyed");
        return nullptr;
    }
    // Write fills these lists with what the tree refers to outside itself, and Build reads the
    // same lists to reconnect the copy. They must therefore live until Build returns.
    std::vector<ObjectHandle> externals;
    std::vector<std::shared_ptr<Asset>> assets;
    SceneFile::WriteOptions w;
    w.externalObjects = &externals;
    w.externalAssets = &assets;
    // Asks Write to give this component an id, by which its copy is found later. A Transform needs
    // none, as the copy's is reached directly.
    if (want && !dynamic_cast<Transform*>(want)) w.alsoNumber.push_back(want);
    SceneDocument doc;
    doc.path = "(copy of '" + original->GetName() + "')";
    doc.json = SceneFile::Write({original}, &w);

    SceneFile::BuildOptions b;
    b.externalObjects = &externals;
    b.externalAssets = &assets;
    Lifecycle::ConstructionScope scope;
    SceneFile::BuildResult built = SceneFile::Build(doc, nullptr, parent, b);
    GameObject* copy = built.roots.front();
    Rename(copy, original->GetName() + kCloneSuffix);
    Transform* t = copy->transform();
    // An explicit pose wins over worldPositionStays. Otherwise, take an original at local x 2 and
    // world x 5, copied under an unrotated, unscaled parent at x 10: it lands at world x 12, or
    // stays at 5 with worldPositionStays. Scale is not touched here.
    if (position)
        t->SetPositionAndRotation(*position, *rotation);
    else if (!parent || worldPositionStays)
        t->SetPositionAndRotation(original->transform()->position(),
                                  original->transform()->rotation());
    if (wantCopy) {
        // The ids link the two trees: the original's component gives an id, and that id gives the
        // built counterpart. If no id was recorded, the caller's pointer is left as it was.
        if (dynamic_cast<Transform*>(want))
            *wantCopy = t;
        else if (auto it = w.ids.find(want); it != w.ids.end())
            *wantCopy = dynamic_cast<Component*>(built.ids.at(it->second));
    }
    return copy;
}
}  // namespace

GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Transform* parent) {
    return FromPrefab(prefab, parent, nullptr, nullptr);
}

GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Vector3 position,
                        Quaternion rotation, Transform* parent) {
    return FromPrefab(prefab, parent, &position, &rotation);
}

GameObject* Instantiate(GameObject* original, Transform* parent, bool worldPositionStays) {
    return FromLive(original, parent, worldPositionStays, nullptr, nullptr, nullptr, nullptr);
}

GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    // The false has no effect, because a given position is tested first.
    return FromLive(original, parent, false, &position, &rotation, nullptr, nullptr);
}

Component* detail::InstantiateComponent(Component* original, Transform* parent,
                                        bool worldPositionStays, const Vector3* position,
                                        const Quaternion* rotation) {
    if (!original || original->IsDestroying() || !original->gameObject()) {
        Console::LogError("Instantiate: the original component is missing or destroyed");
        return nullptr;
    }
    // Starts as null because FromLive writes to it only when it finds the matching component.
    Component* result = nullptr;
    FromLive(original->gameObject(), parent, worldPositionStays, position, rotation, original,
             &result);
    return result;
}

}  // namespace Engine

/*
 * Owns the root objects of a scene and moves them in and out of it. AdoptRoot and ReleaseRoot pass
 * a root over as a unique_ptr, so an object sits in one owner's list at a time.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Lifecycle.h"

namespace Engine {

Scene::~Scene() {
    // Callbacks first (OnDisable, OnDestroy), for every root, before anything is freed.
    // Index loop: a callback may add roots while this runs.
    for (size_t i = 0; i < roots_.size(); ++i) Lifecycle::DestroyTree(roots_[i].get());
    while (!roots_.empty()) roots_.pop_back();
}

GameObject* Scene::CreateRoot(std::string name) {
    auto owned = std::make_unique<GameObject>(GameObject::Passkey{}, std::move(name));
    GameObject* go = owned.get();
    go->scene_ = this;
    roots_.push_back(std::move(owned));
    // Comes after scene_ is set and roots_ holds the object, so the transform is announced on an
    // object already in its place.
    Lifecycle::ComponentAdded(go->transform());
    return go;
}

GameObject* Scene::AdoptRoot(std::unique_ptr<GameObject> object, int index) {
    GameObject* go = object.get();
    go->parent_ = nullptr;
    ++GameObject::hierarchyEdits_;
    AssignScene(go, this);
    // With three roots, index 1 inserts before the second, while 3 or -1 appends.
    if (index < 0 || size_t(index) >= roots_.size())
        roots_.push_back(std::move(object));
    else
        roots_.insert(roots_.begin() + index, std::move(object));
    return go;
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject* object) {
    auto it = std::find_if(roots_.begin(), roots_.end(),
                           [object](const auto& r) { return r.get() == object; });
    // An object that is not a root here gives null and leaves the list as it was.
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

void Scene::AssignScene(GameObject* object, Scene* scene) {
    object->scene_ = scene;
    for (auto& child : object->children_) AssignScene(child.get(), scene);
}

}  // namespace Engine

/*
 * Builds, links, searches and tears down the tree of game objects. Each object owns its
 * components, with the transform at index 0, and its children. Creation and AddComponentInstance
 * link the new part in completely before they tell Lifecycle, which may run callbacks at once.
 * Changes of the active flag also go through Lifecycle, which keeps the cached hierarchyActive_ up
 * to date.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

GameObject::GameObject(Passkey, std::string name) {
    name_ = std::move(name);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    transform_->gameObject_ = this;
    transform_->SetName(name_);
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children before components, and the transform last, so that destructors that look up
    // the hierarchy still find it.
    children_.clear();
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    if (parent) {
        GameObject* p = parent->gameObject();
        auto owned = std::make_unique<GameObject>(Passkey{}, std::move(name));
        GameObject* go = owned.get();
        // The scene and the active state are taken from the parent before ComponentAdded, which
        // reads the active state to decide whether to activate now.
        go->parent_ = p;
        go->scene_ = p->scene_;
        go->hierarchyActive_ = p->hierarchyActive_;
        p->children_.push_back(std::move(owned));
        Lifecycle::ComponentAdded(go->transform_);
        return go;
    }
    // Without a parent the object becomes a root of the active scene, and a scene is created if
    // there is none.
    Scene* scene = SceneManager::GetActiveScene();
    if (!scene) scene = SceneManager::CreateScene("Untitled");
    return scene->CreateRoot(std::move(name));
}

Scene* GameObject::scene() const {
    return scene_;
}

bool GameObject::activeInHierarchy() const {
    return hierarchyActive_;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Lifecycle::RefreshActivation(this);
}

Component* GameObject::AddComponent(std::string_view typeName) {
    const TypeInfo* info = TypeRegistry::Find(typeName);
    if (!info || !info->createComponent) return nullptr;
    return AddComponentInstance(info->createComponent());
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    // A second Transform is refused: the caller gets the existing one back, and the instance
    // passed in is destroyed on return.
    if (dynamic_cast<Transform*>(component.get())) {
        Console::LogError("An object has exactly one Transform", this);
        return transform_;
    }
    Component* c = component.get();
    c->gameObject_ = this;
    c->SetName(name_);
    // Stored before Lifecycle hears of it, so that Awake can already find the component through
    // its object.
    components_.push_back(std::move(component));
    Lifecycle::ComponentAdded(c);
    return c;
}

GameObject* GameObject::Find(std::string_view name) {
    return Find(name, [](const GameObject&) { return true; });
}

GameObject* GameObject::Find(std::string_view name,
                             const std::function<bool(const GameObject&)>& accept) {
    // Breadth-first over every loaded scene, active objects only.
    for (Scene* scene : SceneManager::AllScenes()) {
        std::vector<GameObject*> level;
        for (auto& root : scene->rootObjects()) level.push_back(root.get());
        // One level at a time, so within a scene a root named X is found before a child named X.
        // Scenes are searched in turn, so a deep match in an earlier scene beats a root in a later
        // one.
        while (!level.empty()) {
            std::vector<GameObject*> next;
            for (GameObject* go : level) {
                // Skipping an object skips its whole subtree, as its children are not queued.
                if (!go->activeInHierarchy() || go->IsDestroying()) continue;
                if (go->GetName() == name && accept(*go)) return go;
                for (auto& child : go->children_) next.push_back(child.get());
            }
            level.swap(next);
        }
    }
    return nullptr;
}

}  // namespace Engine

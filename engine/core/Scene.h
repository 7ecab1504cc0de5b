#pragma once
// A loaded scene: a named set of root objects. Owned by the scene manager.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<std::unique_ptr<GameObject>>& rootObjects() const { return roots_; }
    size_t rootCount() const { return roots_.size(); }

    // Creates a root object in this scene (not activated until the caller's construction ends;
    // see Lifecycle::ConstructionScope).
    GameObject* CreateRoot(std::string name);
    // Takes ownership of a root object (moved from another scene or a parent).
    GameObject* AdoptRoot(std::unique_ptr<GameObject> object, int index = -1);
    std::unique_ptr<GameObject> ReleaseRoot(GameObject* object);

    void SetLoaded(bool loaded) { loaded_ = loaded; }
    // Sets the owning scene of an object and all its descendants.
    static void AssignScene(GameObject* object, Scene* scene);

private:
    std::string name_;
    int buildIndex_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace Engine

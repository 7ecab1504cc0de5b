#pragma once
// Copies of prefabs and of live objects, the way game code spawns levels, pools and pick-ups:
//
//     GameObject* level = Engine::Instantiate(levelPrefab, Vector3{0, 0, 0}, Quaternion{});
//     Gem* gem = Engine::Instantiate(gemTemplate, parentTransform);   // T* for a component
//
// The copy is named after the original with "(Clone)" appended. References inside the copied
// tree are remapped to the copies; references to objects outside it, and assets, are kept.
// Awake and OnEnable of the copy run after the whole tree is built and placed. Without a
// parent the copy is a root of the active scene.

#include <concepts>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/data/Prefab.h"

namespace Engine {

// A prefab's root keeps its file's local values, under `parent` when given.
GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Transform* parent = nullptr);
// ... at a world position and rotation.
GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Vector3 position,
                        Quaternion rotation, Transform* parent = nullptr);

// A live object with its subtree. Without a parent the copy keeps the original's world pose;
// under a parent it keeps the original's local values unless `worldPositionStays`.
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

namespace detail {
Component* InstantiateComponent(Component* original, Transform* parent, bool worldPositionStays,
                                const Vector3* position, const Quaternion* rotation);
}

// Copies the component's object and returns the copy's matching component.
template <std::derived_from<Component> T>
T* Instantiate(T* original, Transform* parent = nullptr, bool worldPositionStays = false) {
    return static_cast<T*>(
        detail::InstantiateComponent(original, parent, worldPositionStays, nullptr, nullptr));
}
template <std::derived_from<Component> T>
T* Instantiate(T* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
    return static_cast<T*>(
        detail::InstantiateComponent(original, parent, false, &position, &rotation));
}

}  // namespace Engine

#pragma once
// Components: the code attached to game objects.

#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class FieldVisitor;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // Components that can be switched off (colliders, renderers, behaviours).
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its game object active in the hierarchy.
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // The serialised fields, declared once; loading, copying and writing files go through it.
    virtual void Reflect(FieldVisitor& visitor) {}
    // The registered type name ("BoxCollider", "PlayerControl"), empty when unregistered.
    std::string_view TypeName() const;

    // Lifecycle, called by the engine. Awake once when the object is first active; OnEnable and
    // OnDisable as the component becomes active-and-enabled or stops being so.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

protected:
    friend class GameObject;
    friend class Lifecycle;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enabledCalled_ = false;  // OnEnable delivered and not yet matched by OnDisable
};

}  // namespace Engine

// Kept for code that reaches Behaviour through this header.
#include "engine/core/Behaviour.h"

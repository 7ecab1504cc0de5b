#pragma once
// Components and behaviours: the code attached to game objects.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class GameObject;
class Transform;
class FieldVisitor;
class Collider;
struct Collision;
class Routine;
class RoutineHandle;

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

// A component that takes part in the frame: Start, Update, LateUpdate, FixedUpdate, contacts,
// application events and delayed routines.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    virtual void OnApplicationQuit() {}

    // Starts a routine owned by this behaviour: it runs at once up to its first wait and ends
    // when this behaviour is destroyed or its game object is deactivated.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();
    // Calls `fn` after `delaySeconds` of game time (a routine under the hood).
    RoutineHandle Invoke(std::function<void()> fn, float delaySeconds);

    // Methods reachable by messages to this object's name (native callbacks, animation events).
    using MessageHandler = std::function<void(const std::string& argument)>;
    void RegisterMessage(std::string method, MessageHandler handler);
    const MessageHandler* FindMessage(std::string_view method) const;

    bool started() const { return started_; }

private:
    friend class Lifecycle;
    bool started_ = false;
    int updateSlot_ = -1;  // index in the lifecycle's update list, -1 when not listed
    std::unordered_map<std::string, MessageHandler> messages_;
};

}  // namespace Engine

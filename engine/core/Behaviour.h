#pragma once
// Behaviours: components that take part in the frame.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Component.h"

namespace Engine {

class Collider;
struct Collision;
class Routine;
class RoutineHandle;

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

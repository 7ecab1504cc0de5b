#pragma once
// Bookkeeping behind the object model: Awake and OnEnable/OnDisable delivery, the lists of
// behaviours to update, deferred destruction. Used by GameObject, Scene and EngineLoop.

#include <cstddef>
#include <functional>
#include <vector>

namespace Engine {

class Object;
class GameObject;
class Component;
class Behaviour;

class Lifecycle {
public:
    // While a scope is open, new objects and components are not awoken; when the outermost
    // scope closes, every object created inside it is activated (Awake, OnEnable) in creation
    // order. Loaders and Instantiate use this so that references inside a tree are set first.
    class ConstructionScope {
    public:
        ConstructionScope();
        ~ConstructionScope();
        ConstructionScope(const ConstructionScope&) = delete;
        ConstructionScope& operator=(const ConstructionScope&) = delete;
    };

    static void ComponentAdded(Component* c);
    // Re-evaluates activation of a subtree after SetActive or reparenting.
    static void RefreshActivation(GameObject* root);
    static void ComponentEnabledChanged(Component* c);

    static void ScheduleDestroy(Object* object, double atTime);
    static void DestroyNow(Object* object);
    // OnDisable and OnDestroy for a whole tree, marking it destroyed; frees nothing.
    static void DestroyTree(GameObject* go);
    static void ProcessDestroyQueue();

    // Phases.
    static void RunStarts();
    static void RunUpdates();
    static void RunFixedUpdates();
    static void RunLateUpdates();
    static void ForEachActiveBehaviour(const std::function<void(Behaviour*)>& fn);
    static size_t ActiveBehaviourCount();
    static void Reset();

    // Runs a behaviour callback, logging (not propagating) an exception it throws.
    static void Guard(Component* c, const char* what, const std::function<void()>& fn);

    // Internal: keeps a behaviour's list position; removes a dying behaviour from the lists.
    static void SetSlot(Behaviour* b, int slot);
    static void Unlist(Behaviour* b);

private:
    static void Activate(Component* c);
    static void Deactivate(Component* c);
    static void DestroyComponent(Component* c);
};

}  // namespace Engine

#pragma once
// A persistent engine object the platform addresses by name (Engine::Messages: a method name
// and one text, delivered on the main thread). Receivers live under one persistent parent,
// "NativeProxyParent", at the origin.

#include <string>

#include "engine/core/GameObject.h"

namespace Talvane::CrossPromo {

class NativeCallbackReceiver {
public:
    static constexpr const char* ParentName = "NativeProxyParent";
    // The receiver component T on the object named `name`, created (with the parent) when
    // missing.
    template <class T>
    static T* GetOrCreate(const std::string& name) {
        Engine::GameObject* object = FindOrCreateObject(name);
        if (auto* existing = object->GetComponent<T>()) return existing;
        return object->AddComponent<T>();
    }
    // Destroys the object named `name` under the parent, if there is one.
    static void Remove(const std::string& name);

private:
    static Engine::GameObject* FindOrCreateObject(const std::string& name);
};

}  // namespace Talvane::CrossPromo

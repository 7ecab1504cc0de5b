#pragma once
// Objects that native code calls by name (engine messages to an object name) live as children of
// one persistent object, "NativeProxyParent". GetOrAddNativeProxy hands out the component of a
// proxy object, making the object (and the parent) when needed; RemoveNativeProxy destroys it.
//
//     auto* controller = NativeProxyUtility::GetOrAddNativeProxy<MyController>("my_proxy");
//
// A proxy whose object was destroyed some other way counts as absent and is made again. Main
// thread.

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace Talvane::Utility {

class NativeProxyUtility {
public:
    static constexpr const char* ParentObjectName = "NativeProxyParent";

    template <class T>
    static T* GetOrAddNativeProxy(std::string_view objectName) {
        static_assert(std::is_base_of_v<Engine::Component, T>);
        if (Engine::Component* found = Find(objectName))
            if (auto* typed = dynamic_cast<T*>(found)) return typed;
        Engine::GameObject* go = CreateInactive(objectName);
        T* component = go->AddComponent<T>();
        Register(objectName, component);
        return component;
    }
    static void RemoveNativeProxy(std::string_view objectName);
    // The registered component of that name, or null.
    static Engine::Component* Find(std::string_view objectName);

private:
    // Inactive under the parent at local position zero; Register activates it.
    static Engine::GameObject* CreateInactive(std::string_view objectName);
    static void Register(std::string_view objectName, Engine::Component* component);
};

}  // namespace Talvane::Utility

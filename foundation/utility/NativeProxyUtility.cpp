/*
 * Keeps a name-to-component table for proxy objects that hang under one parent in the persistent
 * scene. GetOrAddNativeProxy looks a name up with Find and, failing that, runs CreateInactive,
 * adds the component and calls Register. The table and parent are shared, unlocked state, hence
 * the main-thread rule.
 */
#include "foundation/utility/NativeProxyUtility.h"

#include <map>

#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"

namespace Talvane::Utility {
namespace {
struct Proxies {
    Engine::Ref<Engine::GameObject> parent;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, Engine::Ref<Engine::Component>, std::less<>> byName;
};
Proxies& proxies() {
    static Proxies p;
    return p;
}

Engine::GameObject* Parent() {
    Proxies& p = proxies();
    // Get yields null when no parent is held, in which case a new one is created and remembered.
    if (Engine::GameObject* parent = p.parent.Get()) return parent;
    Engine::GameObject* parent =
        Engine::SceneManager::PersistentScene()->CreateRoot(NativeProxyUtility::ParentObjectName);
    p.parent = parent;
    return parent;
}
}  // namespace

Engine::Component* NativeProxyUtility::Find(std::string_view objectName) {
    Proxies& p = proxies();
    auto it = p.byName.find(objectName);
    if (it == p.byName.end()) return nullptr;
    Engine::Component* c = it->second.Get();
    // A component already being destroyed counts as absent, so its stale entry goes and the name
    // can be registered anew.
    if (!c || c->IsDestroying()) {
        p.byName.erase(it);
        return nullptr;
    }
    return c;
}

Engine::GameObject* NativeProxyUtility::CreateInactive(std::string_view objectName) {
    Engine::GameObject* go =
        Engine::GameObject::Create(std::string(objectName), Parent()->transform());
    go->SetActive(false);
    go->transform()->SetLocalPosition({0, 0, 0});
    return go;
}

void NativeProxyUtility::Register(std::string_view objectName, Engine::Component* component) {
    proxies().byName[std::string(objectName)] = component;
    // Activation comes last, so the object becomes active with its component attached and findable
    // by name.
    component->gameObject()->SetActive(true);
}

void NativeProxyUtility::RemoveNativeProxy(std::string_view objectName) {
    Proxies& p = proxies();
    auto it = p.byName.find(objectName);
    if (it == p.byName.end()) return;
    // The object may be gone already; the entry is erased either way.
    if (Engine::Component* c = it->second.Get()) Engine::Object::Destroy(c->gameObject());
    p.byName.erase(it);
}

}  // namespace Talvane::Utility

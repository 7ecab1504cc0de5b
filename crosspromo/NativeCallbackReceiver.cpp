/*
 * Keeps the receivers as direct children of one parent object, finding them by name or creating
 * them on demand. Remove takes away a single child and leaves the parent in place for the others.
 */
#include "crosspromo/NativeCallbackReceiver.h"

#include "engine/core/GameObject.h"

namespace Talvane::CrossPromo {

namespace {
Engine::GameObject* FindChild(Engine::GameObject* parent, const std::string& name) {
    // A child already being destroyed is passed over, so Remove followed by GetOrCreate with the
    // same name gives a new object, not the dying one.
    for (const auto& child : parent->children())
        if (child->GetName() == name && !child->IsDestroying()) return child.get();
    return nullptr;
}
}  // namespace

Engine::GameObject* NativeCallbackReceiver::FindOrCreateObject(const std::string& name) {
    Engine::GameObject* parent = Engine::GameObject::Find(ParentName);
    if (!parent) {
        parent = Engine::GameObject::Create(ParentName);
        Engine::Object::DontDestroyOnLoad(parent);
    }
    if (auto* child = FindChild(parent, name)) return child;
    return Engine::GameObject::Create(name, parent->transform());
}

void NativeCallbackReceiver::Remove(const std::string& name) {
    Engine::GameObject* parent = Engine::GameObject::Find(ParentName);
    if (!parent) return;
    if (auto* child = FindChild(parent, name)) Engine::Object::Destroy(child);
}

}  // namespace Talvane::CrossPromo

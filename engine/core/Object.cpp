/*
 * Gives each engine object a slot in a global table and resolves weak handles against it.
 * Construction takes a slot and destruction returns it with a raised generation, so old handles
 * stop matching. The static methods pass destruction on to Lifecycle and move root objects between
 * scenes.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = 0;
};
// Slot 0 is never handed out, so a zero handle always reads empty.
std::vector<Slot> gSlots(1);
// Head of the released slots, chained through nextFree; 0 ends the chain, which works because slot
// 0 is never handed out.
uint32_t gFreeHead = 0;
}  // namespace

Object* detail::ResolveHandle(ObjectHandle h) {
    if (h.index == 0 || h.index >= gSlots.size()) return nullptr;
    const Slot& s = gSlots[h.index];
    return s.generation == h.generation ? s.object : nullptr;
}

Object::Object() {
    uint32_t index;
    if (gFreeHead != 0) {
        index = gFreeHead;
        gFreeHead = gSlots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(gSlots.size());
        gSlots.emplace_back();
    }
    gSlots[index].object = this;
    // A reused slot keeps its raised generation: if {5, 1} dies, the next object there gets {5,
    // 2}, and resolving {5, 1} gives null.
    handle_ = {index, gSlots[index].generation};
}

Object::~Object() {
    Slot& s = gSlots[handle_.index];
    s.object = nullptr;
    ++s.generation;  // every Ref holding the old generation now reads empty
    s.nextFree = gFreeHead;
    gFreeHead = handle_.index;
}

void Object::Destroy(Object* object, float delaySeconds) {
    if (!object || object->destroying_) return;
    // A negative delay counts as zero, so the due time never lies in the past.
    Lifecycle::ScheduleDestroy(object, Time::time() + std::max(0.0f, delaySeconds));
}

void Object::DestroyImmediate(Object* object) {
    if (object) Lifecycle::DestroyNow(object);
}

void Object::DontDestroyOnLoad(Object* object) {
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (!go)
        if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
    if (!go) return;
    if (go->parentObject()) {
        Console::LogWarning("DontDestroyOnLoad only works for root objects", go);
        return;
    }
    Scene* from = go->scene();
    Scene* persistent = SceneManager::PersistentScene();
    if (from == persistent || !from) return;
    persistent->AdoptRoot(from->ReleaseRoot(go));
}

}  // namespace Engine

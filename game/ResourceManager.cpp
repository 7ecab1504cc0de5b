/*
 * Keeps queues of ready-made object copies, one queue per tag, and hands them out on request.
 * Awake fills the queues with inactive copies; SpawnFromPool puts whatever it returns at the back,
 * so used copies reach the front in the order they were handed out. There is no call to give a
 * copy back: deactivating it makes it available again.
 */
#include "game/ResourceManager.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Instantiate.h"
#include "game/IPooledObject.h"

namespace Game {
using namespace Engine;

namespace {
// More than this many copies in one pool is a content error, not a reason to fill memory.
constexpr int kMaxPoolSize = 512;
}  // namespace

void ResourceManager::Pool::Reflect(FieldVisitor& v) {
    v.Field("tag", tag);
    v.Field("prefab", prefab);
    v.Field("size", size);
}

void ResourceManager::Awake() {
    instance_ = this;
    for (auto& pool : pools) {
        // Made before the prefab check, so the tag is known even without a prefab. Pools with the
        // same tag share one queue.
        auto& queue = poolDictionary_[pool.tag];
        if (!pool.prefab) continue;
        // A size of -3 becomes 0 and 600 becomes 512.
        const int size = std::clamp(pool.size, 0, kMaxPoolSize);
        for (int i = 0; i < size; ++i) {
            // Under the manager, so the copies belong to its scene and go with it.
            GameObject* go = Instantiate(pool.prefab, transform());
            go->SetActive(false);
            queue.emplace_back(go);
        }
    }
}

void ResourceManager::OnDestroy() {
    // A later manager may have taken over instance_, which must then stay.
    if (instance_.Get() == this) instance_.Reset();
}

GameObject* ResourceManager::SpawnFromPool(const std::string& tag, Vector3 position) {
    auto it = poolDictionary_.find(tag);
    if (it == poolDictionary_.end()) {
        Console::Log("Pool does not exist " + tag);
        return nullptr;
    }
    auto& queue = it->second;
    while (!queue.empty() && !queue.front()) queue.pop_front();  // destroyed by their users
    GameObject* out = nullptr;
    // Only the front is tested. If it is still active it keeps its place and a copy of it joins
    // the back.
    if (!queue.empty() && queue.front()->activeSelf()) {
        GameObject* head = queue.front().Get();
        out = Instantiate(head, head->transform()->parent());
        out->SetActive(true);
        out->transform()->SetPosition(position);
    } else {
        if (queue.empty()) {
            const Pool* pool = nullptr;
            // The loop runs to the end, so the last pool with this tag wins.
            for (auto& p : pools)
                if (p.tag == tag) pool = &p;
            if (!pool || !pool->prefab) return nullptr;
            out = Instantiate(pool->prefab, transform());
        } else {
            out = queue.front().Get();
            queue.pop_front();
        }
        // Active and in place before the hooks run, so a particle burst starts at the new
        // position.
        out->SetActive(true);
        out->transform()->SetPosition(position);
        for (auto& c : out->components())
            if (auto* pooled = dynamic_cast<IPooledObject*>(c.get())) pooled->OnObjectSpawn();
    }
    queue.emplace_back(out);
    return out;
}

// Counts copies in use as well, and destroyed ones until they are dropped from the front.
size_t ResourceManager::PoolSize(const std::string& tag) const {
    auto it = poolDictionary_.find(tag);
    return it == poolDictionary_.end() ? 0 : it->second.size();
}

void ResourceManager::Reflect(FieldVisitor& v) {
    v.Field("pools", pools);
}

BILLOW_COMPONENT(ResourceManager);

}  // namespace Game

#pragma once
// Object pools for effects and on-screen coins, by tag ("UICoin", "CoinParticle"). A pool
// whose objects are all in use grows by one.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/data/Prefab.h"

namespace Game {

class ResourceManager final : public Engine::Behaviour {
public:
    struct Pool {
        std::string tag;
        std::shared_ptr<Engine::Prefab> prefab;
        int size = 0;
        void Reflect(Engine::FieldVisitor& v);
    };
    std::vector<Pool> pools;

    static ResourceManager* Instance() { return instance_.Get(); }
    Engine::GameObject* SpawnFromPool(const std::string& tag, Engine::Vector3 position);
    size_t PoolSize(const std::string& tag) const;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<ResourceManager> instance_;
    std::map<std::string, std::deque<Engine::Ref<Engine::GameObject>>, std::less<>> poolDictionary_;
};

}  // namespace Game

#pragma once
// Told when a pooled object is taken out of its pool again.

namespace Game {

class IPooledObject {
public:
    virtual ~IPooledObject() = default;
    virtual void OnObjectSpawn() = 0;
};

}  // namespace Game

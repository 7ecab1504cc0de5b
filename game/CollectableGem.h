#pragma once
// A gem worth one coin: taken the frame after the skirt touches it, with a burst and a coin
// flying to the counter.

#include "game/Collectable.h"

namespace Game {

class CollectableGem final : public Collectable {
public:
    void Start() override;

protected:
    void OnCollect() override;
};

}  // namespace Game

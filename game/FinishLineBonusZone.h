#pragma once
// Fills the track ahead of it with rows of randomly placed fans (bonus levels).

#include <memory>

#include "engine/core/Component.h"
#include "engine/data/Prefab.h"

namespace Game {

class FinishLineBonusZone final : public Engine::Behaviour {
public:
    std::shared_ptr<Engine::Prefab> fanObject;
    // Where rows start and stop, ahead of the zone (z), and how far across they spread.
    float startZ = 20;
    float endZ = 250;

    void Start() override;
    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game

#pragma once
// A slow breathing scale on an interface element (the "tap to play" hint, the slot of the
// level to play now), in real time so that it also breathes while the game is paused.

#include "engine/core/Component.h"

namespace Game {

class UIPulse final : public Engine::Behaviour {
public:
    float amount = 0.06f;  // of the element's size
    float rate = 5.0f;     // radians per second

    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game

#pragma once
// One of the two grind colliders beside the skirt: any rail it touches turns into a slide
// that carries the player along the rail at twice her running speed. The slider is a trigger
// on its own layer (colliders of a body share the body's layer for solid contacts, so a solid
// slider would also catch the track); the slide's velocity, replaced in every frame of
// contact, is what holds her on the rail.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Engine {
class ParticleSystem;
}

namespace Game {

class PlayerControl;
class SkirtControl;

class RailSliderControl final : public Engine::Behaviour {
public:
    Engine::Ref<PlayerControl> attachedPlayer;
    Engine::Ref<Engine::ParticleSystem> system;
    int side = 0;

    int Side() const { return side; }
    bool InContact() const { return inContact_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnTriggerStay(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void SetSparks(bool on);
    // Destroys this slider once the model it came in is gone; true then.
    bool Orphaned();
    int64_t lastFrameSlide_ = -1;
    Engine::Ref<SkirtControl> lastCheckedSkirt_;
    Engine::ScopedConnection skinConnection_;
    bool inContact_ = false;
    Engine::Ref<Engine::GameObject> model_;  // the model it came in
    bool cameInModel_ = false;
};

}  // namespace Game
